# JUCE configuration shared by every target that compiles JUCE modules, so that the
# deliverables, the libraries, the tests and the host harness see the same settings.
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
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    # juce::dsp::FFT through FFTW (linked below) rather than JUCE's own radix code,
    # several times slower on the 4096-point frames of the key analysis.
    JUCE_DSP_USE_STATIC_FFTW=1)

# FFTW in single precision (JUCE's FFTW engine calls the fftwf_ functions), from the
# static archive so that the deliverables need no FFTW library at run time. Its symbols
# are kept out of the deliverables' exports: a host that loads another FFTW must not bind
# our calls to its copy, whose planner JUCE's plan lock would not cover.
find_library(PLIMO_FFTW3F_ARCHIVE NAMES libfftw3f.a REQUIRED)

# The JUCE modules, compiled once into a static library that everything links: the two
# deliverables, the tests, the host harness and the benchmarks. (A deliverable would
# otherwise compile JUCE again, only to stamp its name into code paths that matter on
# other platforms.) Without the deliverables (the sanitizer builds) only the modules the
# engine and the editor need are built.
add_library(plimo_juce STATIC)
if(PLIMO_BUILD_DELIVERABLES)
    # The standalone's devices and, for the host test, JUCE's VST3 hosting. JACK devices
    # (jackd, or PipeWire's JACK) come next to ALSA; JUCE opens libjack at run time, so
    # the program starts on machines without JACK, and the build needs only its headers.
    # The standalone is the only JACK client, so it names the client.
    pkg_check_modules(PLIMO_JACK REQUIRED jack)
    target_include_directories(plimo_juce PRIVATE ${PLIMO_JACK_INCLUDE_DIRS})
    target_link_libraries(plimo_juce PRIVATE juce::juce_audio_utils)
    target_compile_definitions(plimo_juce PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_JACK=1
                                                 JUCE_JACK_CLIENT_NAME="PLIMO Sampler")
endif()
target_link_libraries(plimo_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        PkgConfig::PLIMO_CODECS
        # Debian's JUCE decodes images with the system libpng and libjpeg; its plug-in
        # and app targets link them, a plain library has to ask.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::juce_recommended_config_flags
        ${PLIMO_FFTW3F_ARCHIVE}
        m
        # A link item rather than a link option, so that it reaches the deliverables'
        # links through their shared-code libraries, which link plimo_juce privately.
        -Wl,--exclude-libs,libfftw3f.a)
target_compile_definitions(plimo_juce PRIVATE ${PLIMO_JUCE_DEFINITIONS})
# Hidden symbols, as in JUCE's own shared code: a host loading several JUCE plug-ins must
# not bind one module's JUCE to another's.
set_target_properties(plimo_juce PROPERTIES POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The JUCE headers and settings without the module code: what our libraries compile
# against. Whoever links them brings the module code (plimo_juce, or a deliverable).
# System includes, so that our warning set (cmake/PlimoWarnings.cmake) stops at JUCE's
# headers and at the code of theirs that our calls instantiate. A folder that a JUCE
# target also gives a deliverable as a plain include is still a system one there.
add_library(plimo_juce_headers INTERFACE)
target_include_directories(plimo_juce_headers SYSTEM INTERFACE $<TARGET_PROPERTY:plimo_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(plimo_juce_headers INTERFACE $<TARGET_PROPERTY:plimo_juce,COMPILE_DEFINITIONS>)
target_compile_features(plimo_juce_headers INTERFACE cxx_std_17)
target_link_libraries(plimo_juce INTERFACE plimo_juce_headers)

# Links the engine with the JUCE modules above into a program that is not a deliverable.
function(plimo_link_engine target)
    target_link_libraries(${target} PRIVATE plimo_engine plimo_juce)
endfunction()

# The same with the editor and its resources on top.
function(plimo_link_editor target)
    target_link_libraries(${target} PRIVATE plimo_editor plimo_engine PlimoResources plimo_juce)
endfunction()
