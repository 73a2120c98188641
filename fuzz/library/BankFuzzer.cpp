// Opens arbitrary text as a bank and applies its first program.
#include "FuzzSupport.h"
#include "library/SafeParsing.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = *fuzzsupport::environment().processor;
    // A NUL-terminated copy, as a file read into a string would be.
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto text = juce::String::fromUTF8 (bytes.c_str(), (int) size);
    processor.openNativeBank (library::parseBankText (text), "fuzz.tavubank", 0, true);
    return 0;
}
