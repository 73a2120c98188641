# TAVU_SANITIZE selects a sanitizer build for the whole tree:
#   address   AddressSanitizer with UndefinedBehaviorSanitizer
#   thread    ThreadSanitizer
# With clang, an address build with TAVU_BUILD_FUZZERS also builds the libFuzzer
# targets: the code they reach (the shared code and JUCE's modules, through
# tavu_fuzz_coverage) gets libFuzzer's coverage feedback as well, so that one build
# serves both the tests and the fuzzers. The tests' own sources are left without it.
set(TAVU_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")

if(TAVU_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(TAVU_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT TAVU_SANITIZE STREQUAL "")
    message(FATAL_ERROR "Unknown TAVU_SANITIZE value '${TAVU_SANITIZE}'")
endif()

set(TAVU_FUZZ_COVERAGE OFF)
if(TAVU_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT TAVU_SANITIZE STREQUAL "address")
        message(FATAL_ERROR "The fuzzers need clang and -DTAVU_SANITIZE=address (CC=clang CXX=clang++)")
    endif()
    set(TAVU_FUZZ_COVERAGE ON)
endif()

# tavu_fuzz_coverage(<target>): the target's sources get libFuzzer's coverage feedback
# in a fuzzer build (a source can opt out with -fno-sanitize=fuzzer-no-link).
function(tavu_fuzz_coverage target)
    if(TAVU_FUZZ_COVERAGE)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()
