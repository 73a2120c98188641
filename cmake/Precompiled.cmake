# Precompiled headers. JUCE's module headers are most of what each of our sources
# compiles (a test source spent 10 to 30 s on them in a Debug build): the plug-in's
# shared code compiles them once for all its sources, the tests (with GoogleTest) once
# for all the test programs, the fuzzers once for all the fuzzers. Each source still
# includes the headers it uses; the precompiled set only makes them cheap.
#
# cmake/Ccache.cmake gives ccache the settings under which it caches both the
# precompiled headers and the sources compiled with them; clang must write its
# precompiled header without a time stamp for that.

option(TAVU_PRECOMPILE_HEADERS "Precompile JUCE's headers for the shared code, the tests and the fuzzers" ON)

# Everything the project's sources include from JUCE (juce_audio_processors brings
# juce_gui_basics, juce_graphics, juce_events, juce_data_structures, juce_audio_basics
# and juce_core with it).
set(TAVU_PRECOMPILED_JUCE_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>)

if(TAVU_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

# tavu_precompile_headers(<target> [<header>...]): the target precompiles JUCE's headers
# and the given ones for its own sources.
function(tavu_precompile_headers target)
    if(TAVU_PRECOMPILE_HEADERS)
        target_precompile_headers(${target} PRIVATE ${TAVU_PRECOMPILED_JUCE_HEADERS} ${ARGN})
    endif()
endfunction()

# tavu_reuse_precompiled_headers(<target> <from>): the target's sources use the headers
# precompiled for <from> (whose compile flags they share).
function(tavu_reuse_precompiled_headers target from)
    if(TAVU_PRECOMPILE_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
