#pragma once

#include "engine/Processor.h"
#include "support/PrivateFolder.h"

#include <cstdint>
#include <juce_events/juce_events.h>
#include <memory>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// One JUCE set-up and one processor for the whole fuzzing run, in a private folder
// of the process (HOME, settings, documents and TMPDIR point into it), so that nothing
// an input names is the user's and two fuzzers running at once never meet.
namespace fuzzsupport
{
struct Isolated
{
    Isolated() { testsupport::isolateProcess ("fuzz"); }
};

struct Environment
{
    Isolated isolated; // first: before JUCE starts a thread or reads a folder
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File scratch = testsupport::freshFolder ("input").getChildFile ("input.bin");
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

inline Environment& environment()
{
    static Environment instance;
    return instance;
}
} // namespace fuzzsupport
