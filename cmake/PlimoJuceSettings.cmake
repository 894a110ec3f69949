# JUCE configuration shared by every target that compiles JUCE modules, so that the
# plug-ins, the tests and the host harness see the same settings.
set(PLIMO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    # PLIMO reads notes only; without this the VST3 controller lists 2080 hidden CC parameters.
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)

# Lets a target (tests, benchmarks, fuzzer) link the shared code of a deliverable and
# compile its own files with exactly that target's JUCE settings; JUCE itself is not
# compiled again.
function(plimo_link_shared_code target shared)
    target_link_libraries(${target} PRIVATE ${shared} PkgConfig::PLIMO_CODECS)
    target_include_directories(${target} PRIVATE
        ${PROJECT_SOURCE_DIR}/engine
        ${PROJECT_SOURCE_DIR}/ui
        $<TARGET_PROPERTY:${shared},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${shared},COMPILE_DEFINITIONS>)
endfunction()
