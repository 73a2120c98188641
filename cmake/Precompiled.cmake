# Precompiled headers and unity builds. JUCE's module headers are most of what each of our sources
# compiles (a test source spent 10 to 30 s on them in a Debug build): the plug-in's
# shared code compiles them once for all its sources, the tests (with GoogleTest) once
# for all the test programs, the fuzzers once for all the fuzzers. Each source still
# includes the headers it uses; the precompiled set only makes them cheap.
#
# cmake/Ccache.cmake gives ccache the settings under which it caches both the
# precompiled headers and the sources compiled with them; clang must write its
# precompiled header without a time stamp for that.

# Only clang gains from it: it reads a precompiled header lazily, and a source of the
# shared code compiled about five times faster with one (1.5 CPU-s instead of 7 in the
# fuzzer build). GCC maps in the whole header (350 MB with -g) for each source, which
# cost as much as it saved (one test program, compiled as one unit, took 26 CPU-s with
# it and 23 without).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(tavu_precompile_default ON)
else()
    set(tavu_precompile_default OFF)
endif()
option(TAVU_PRECOMPILE_HEADERS "Precompile JUCE's headers for the shared code, the tests and the fuzzers" ${tavu_precompile_default})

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

# Unity builds: sources compiled together, a batch at a time, read JUCE's headers once
# per batch. Each test program compiles as one unit (one of them took 80 CPU-s source by
# source and 23 as one unit); the shared code in batches of 8, so that a build on several
# cores still has units to share out. Names a source keeps to itself (an anonymous
# namespace, a static function) must differ from those of the other sources of its
# target; a source that cannot can be left out with the source property
# SKIP_UNITY_BUILD_INCLUSION.
option(TAVU_UNITY_BUILD "Compile the shared code and each test program in unity batches" ON)

# tavu_unity_build(<target> <batch size>): 0 puts all the target's sources in one unit.
function(tavu_unity_build target batch)
    if(TAVU_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
        # A test fixture in an anonymous namespace is a base of its tests' classes; in a
        # unity unit, which is not the fixture's own file, GCC takes that for a header's
        # type and warns.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
endfunction()
