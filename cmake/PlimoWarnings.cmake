# The warnings PLIMO's own code is compiled with: JUCE's recommended set, and with
# PLIMO_WARNINGS_AS_ERRORS (the default) every one of them an error, so that a warning
# fails the build where it appears rather than piling up. JUCE's own module code (the
# plimo_juce library, the JUCE sources compiled into the deliverables) never gets the
# errors, and JUCE's headers reach our code as system headers (plimo_juce_headers), so
# that a warning inside JUCE never fails our build.
if(PLIMO_WARNINGS_AS_ERRORS)
    set(PLIMO_WARNINGS_AS_ERRORS_FLAG $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
else()
    set(PLIMO_WARNINGS_AS_ERRORS_FLAG "")
endif()

# What every target built only from our code links.
add_library(plimo_warnings INTERFACE)
target_link_libraries(plimo_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(plimo_warnings INTERFACE ${PLIMO_WARNINGS_AS_ERRORS_FLAG})
# GCC's ThreadSanitizer build warns at every std::atomic_thread_fence, which TSan does
# not model. The one fenced exchange, the capture's live-chop mailbox, keeps each of its
# fields atomic, so TSan still sees every access as a safe one; only the ordering that
# the fences give goes unchecked, and the mailbox's sequence count is what guards that.
if(PLIMO_SANITIZER STREQUAL "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(plimo_warnings INTERFACE -Wno-tsan)
endif()

# plimo_warnings_as_errors_on_sources(<source>...): the errors for our own sources in a
# target that also compiles JUCE's (a deliverable), which has the warning set already.
function(plimo_warnings_as_errors_on_sources)
    if(PLIMO_WARNINGS_AS_ERRORS_FLAG)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${PLIMO_WARNINGS_AS_ERRORS_FLAG})
    endif()
endfunction()
