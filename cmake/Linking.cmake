# Linking.
#
# lld, when it is installed, links everything: the test programs carry the whole JUCE
# library with its debug information, and lld links them several times faster than
# GNU ld. Without lld the compiler's default linker is used.
include(CheckLinkerFlag)

option(TAVU_USE_LLD "Link with lld when it is installed" ON)
if(TAVU_USE_LLD)
    check_linker_flag(CXX "-fuse-ld=lld" TAVU_HAVE_LLD)
    if(TAVU_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    else()
        message(STATUS "lld not found: linking with the default linker")
    endif()
endif()
