// Restores arbitrary bytes as the plug-in state.
#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = *fuzzsupport::environment().processor;
    processor.setStateInformation (data, (int) size);

    // Whatever the bytes hold, every parameter ends with a finite value.
    for (auto* parameter : processor.getParameters())
        if (!std::isfinite (parameter->getValue()))
            std::abort();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
