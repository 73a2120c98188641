#pragma once

#include "engine/Processor.h"

#include <cstdint>
#include <cstdlib>
#include <juce_events/juce_events.h>
#include <memory>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// One JUCE set-up and one processor for the whole fuzzing run. Paths named by an
// input resolve inside a private, empty folder, and HOME points there too, so a
// run touches nothing of the user's.
namespace fuzzsupport
{
struct Environment
{
    Environment()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tavu_fuzz_home", "", false);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        if (chdir (home.getFullPathName().toRawUTF8()) != 0)
            std::abort();
        scratch = home.getChildFile ("input.bin");
        processor = std::make_unique<Processor>();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File scratch;
    std::unique_ptr<Processor> processor;
};

inline Environment& environment()
{
    static Environment instance;
    return instance;
}
} // namespace fuzzsupport
