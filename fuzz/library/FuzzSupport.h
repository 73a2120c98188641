#pragma once

#include "engine/Processor.h"

#include <cstdint>
#include <cstdlib>
#include <juce_events/juce_events.h>
#include <memory>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// One JUCE set-up and one processor for the whole fuzzing run. HOME points at a
// private, empty folder, so that nothing an input names under it is the user's.
namespace fuzzsupport
{
struct Environment
{
    Environment()
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tavu_fuzz_home", "", false);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        scratch = home.getChildFile ("input.bin");
        processor = std::make_unique<Processor>();
    }

    ~Environment()
    {
        processor.reset();
        home.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File home;
    juce::File scratch;
    std::unique_ptr<Processor> processor;
};

inline Environment& environment()
{
    static Environment instance;
    return instance;
}
} // namespace fuzzsupport
