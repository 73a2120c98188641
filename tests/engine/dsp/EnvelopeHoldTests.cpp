#include "engine/dsp/EnvelopeHold.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr double envelopeRate = 48000.0;

struct Twin
{
    explicit Twin (const juce::ADSR::Parameters& parameters)
    {
        for (auto* envelope : {&chunked, &plain})
        {
            envelope->setSampleRate (envelopeRate);
            envelope->setParameters (parameters);
        }
        hold.set (chunked, parameters);
    }

    void noteOn()
    {
        chunked.noteOn();
        plain.noteOn();
        hold.forget();
    }

    void noteOff()
    {
        chunked.noteOff();
        plain.noteOff();
        hold.forget();
    }

    // Runs `samples` steps in chunks of `chunk` and expects the plain envelope's steps.
    void expectSameSteps (int samples, int chunk)
    {
        std::vector<float> out ((size_t) chunk);
        for (int done = 0; done < samples; done += chunk)
        {
            const int n = hold.run (chunked, out.data(), chunk, false);
            ASSERT_EQ (n, chunk);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out[(size_t) i], plain.getNextSample()) << "sample " << done + i;
        }
    }

    juce::ADSR chunked, plain;
    dsp::EnvelopeHold hold;
};
} // namespace

// Held or not, the envelope's chunks are its steps one by one: attack, decay, the held sustain,
// the release and the idle envelope after it.
TEST (EnvelopeHold, ChunksAreTheEnvelopesSteps)
{
    // Short stages, and long ones whose steps change the value by less than 1e-4.
    const juce::ADSR::Parameters settings[]{{0.002f, 0.01f, 0.4f, 0.02f}, {0.3f, 2.0f, 0.3f, 8.0f}};
    for (const auto& parameters : settings)
        for (const int chunk : {1, 37, 64})
        {
            SCOPED_TRACE (juce::String (parameters.attack) + " s attack, chunks of " + juce::String (chunk));
            Twin twin (parameters);
            twin.noteOn();
            twin.expectSameSteps (2 * 48000, chunk);
            twin.noteOff();
            twin.expectSameSteps (48000, chunk);
            if (parameters.release < 1.0f)
            {
                EXPECT_FALSE (twin.plain.isActive());
                EXPECT_TRUE (twin.hold.held); // idle at 0
            }
        }
}

// With `endsNote` the chunk stops at the step that goes idle.
TEST (EnvelopeHold, EndingStepIsTheLast)
{
    juce::ADSR envelope;
    envelope.setSampleRate (envelopeRate);
    dsp::EnvelopeHold hold;
    hold.set (envelope, {0.001f, 0.001f, 1.0f, 0.001f});
    envelope.noteOn();
    std::vector<float> out (64);
    EXPECT_EQ (hold.run (envelope, out.data(), 64, true), 64);
    envelope.noteOff();
    hold.forget();
    // About 48 steps of release from 1 (0.001 s at 48 kHz); the one that reaches 0 is the last.
    const int n = hold.run (envelope, out.data(), 64, true);
    EXPECT_GE (n, 48);
    EXPECT_LE (n, 49);
    EXPECT_FALSE (envelope.isActive());
    EXPECT_EQ (out[(size_t) n - 1], 0.0f);
    EXPECT_GT (out[(size_t) n - 2], 0.0f);
}

// New settings end a hold; the same settings again keep it, except that they move a release
// that no key-up started onto the settings' rate (to idle at once with sustain 0).
TEST (EnvelopeHold, SettingsEndAHoldOnlyWhenTheyChange)
{
    juce::ADSR envelope;
    envelope.setSampleRate (envelopeRate);
    dsp::EnvelopeHold hold;
    const juce::ADSR::Parameters first{0.001f, 0.001f, 0.5f, 0.1f};
    hold.set (envelope, first);
    envelope.noteOn();
    std::vector<float> out (256);
    hold.run (envelope, out.data(), 256, false);
    ASSERT_TRUE (hold.held);

    hold.set (envelope, first);
    EXPECT_TRUE (hold.held);
    hold.set (envelope, {0.001f, 0.001f, 0.25f, 0.1f});
    EXPECT_FALSE (hold.held);

    // A release running while the settings say sustain 0 ends at the next setting.
    envelope.noteOff();
    hold.forget();
    const juce::ADSR::Parameters noSustain{0.001f, 0.001f, 0.0f, 0.1f};
    hold.set (envelope, noSustain);
    EXPECT_FALSE (envelope.isActive());
}
