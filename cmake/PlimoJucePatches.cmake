# Mends carried on Debian's JUCE 7.0.5, each a patch in cmake/patches that says why.
# A patch applies at configure time to a copy of the one module file it mends, made in
# the build tree; a target that needs it puts that tree before JUCE's modules on its
# include path, so that every other file still comes from Debian's JUCE. A patch whose
# context does not match the installed file exactly stops the configure.
find_program(PLIMO_PATCH_PROGRAM patch REQUIRED)
set(PLIMO_PATCHED_JUCE_DIR ${CMAKE_BINARY_DIR}/patched-juce)

# plimo_patch_juce_file(<file under JUCE's modules folder> <patch>)
function(plimo_patch_juce_file file patch)
    set(work ${CMAKE_BINARY_DIR}/patched-juce-work)
    get_filename_component(folder ${file} DIRECTORY)
    file(REMOVE_RECURSE ${work})
    file(COPY ${JUCE_MODULES_DIR}/${file} DESTINATION ${work}/${folder})
    execute_process(
        COMMAND ${PLIMO_PATCH_PROGRAM} --batch --forward --fuzz=0 --no-backup-if-mismatch -p1 -i ${patch}
        WORKING_DIRECTORY ${work}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${patch} does not apply to ${JUCE_MODULES_DIR}/${file}:\n${output}")
    endif()
    # Replaced only when it changes, so that a reconfigure rebuilds nothing.
    file(MAKE_DIRECTORY ${PLIMO_PATCHED_JUCE_DIR}/${folder})
    file(COPY_FILE ${work}/${file} ${PLIMO_PATCHED_JUCE_DIR}/${file} ONLY_IF_DIFFERENT)
    file(REMOVE_RECURSE ${work})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch} ${JUCE_MODULES_DIR}/${file})
endfunction()
