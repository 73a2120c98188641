# TAVU_SANITIZE selects a sanitizer build for the whole tree:
#   address   AddressSanitizer with UndefinedBehaviorSanitizer
#   thread    ThreadSanitizer
#   fuzzer    libFuzzer instrumentation with AddressSanitizer and UBSan (clang only)
set(TAVU_SANITIZE "" CACHE STRING "Sanitizer build: empty, address, thread or fuzzer")

if(TAVU_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(TAVU_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(TAVU_SANITIZE STREQUAL "fuzzer")
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT TAVU_SANITIZE STREQUAL "")
    message(FATAL_ERROR "Unknown TAVU_SANITIZE value '${TAVU_SANITIZE}'")
endif()
