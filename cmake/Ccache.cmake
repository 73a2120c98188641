# Compiler caching: every build folder and every checkout share one cache.
#
# ccache caches precompiled headers (cmake/Precompiled.cmake) and the sources that use
# them only when told that the header's macros and time macros may be taken as they are.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(tavu_ccache_sloppiness "pch_defines,time_macros")
    if(DEFINED ENV{CCACHE_SLOPPINESS} AND NOT "$ENV{CCACHE_SLOPPINESS}" STREQUAL "")
        set(tavu_ccache_sloppiness "$ENV{CCACHE_SLOPPINESS},${tavu_ccache_sloppiness}")
    endif()
    set(CMAKE_C_COMPILER_LAUNCHER env "CCACHE_SLOPPINESS=${tavu_ccache_sloppiness}" "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_SLOPPINESS=${tavu_ccache_sloppiness}" "${CCACHE_PROGRAM}")
endif()
