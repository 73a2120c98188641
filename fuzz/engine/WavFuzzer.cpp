// Decodes arbitrary bytes as a user WAV. A refused input must leave the current WAV
// in place; an accepted one must hold a finite mono mix within -1..1.
#include "FuzzAssertions.h"
#include "engine/Processor.h"
#include "support/PrivateFolder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <juce_events/juce_events.h>
#include <memory>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
// A private folder of the process (HOME, settings, documents and TMPDIR), made before
// JUCE starts: nothing the processor reads or writes is the user's.
struct Isolated
{
    Isolated() { testsupport::isolateProcess ("fuzz-wav"); }
};

struct Environment
{
    Isolated isolated;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

Environment& environment()
{
    static Environment instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::expectAssertions ({fuzzsupport::leakCountersAtExit});
    environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = *environment().processor;
    auto& store = processor.mediaStore;

    const auto before = store.currentAsset();
    const juce::MemoryBlock bytes (data, size);

    if (processor.loadBytes (bytes, "fuzz.wav"))
    {
        const auto asset = store.currentAsset();
        if (asset == nullptr || asset->buffer.getNumChannels() != 1 || asset->buffer.getNumSamples() < 2 || asset->wavData != bytes)
            std::abort();

        const float* mono = asset->buffer.getReadPointer (0);
        for (int i = 0; i < asset->buffer.getNumSamples(); ++i)
            if (!std::isfinite (mono[i]) || mono[i] < -1.0f || mono[i] > 1.0f)
                std::abort();
    }
    else if (store.currentAsset() != before)
    {
        std::abort();
    }

    store.collect();
    return 0;
}
