// A parameter value that is not a finite number (a host may write one) never reaches the
// voices or the effects: the output stays finite, and once the values are valid again
// the sound comes back as it was.
#include "EngineTestSupport.h"
#include "support/JuceAssertions.h"

#include <cmath>
#include <initializer_list>
#include <limits>

using namespace enginetest;

namespace
{
// Plays the notes for `blocks` blocks; their RMS level, or NaN when any sample is not finite.
// The oscillators run free, so the level of two or more waves depends on where their phases
// happen to stand (an octave's cross term does not average out); one VCO playing one note
// has the same level at any phase.
float chordLevel (Rig& rig, int blocks, std::initializer_list<int> notes = {48, 60, 67})
{
    for (int note : notes)
        rig.noteOn (1, note);

    juce::AudioBuffer<float> out (2, blocks * blockSize);
    rig.render (blocks * blockSize, &out);

    double sumOfSquares = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < out.getNumSamples(); ++n)
        {
            const float sample = out.getSample (c, n);
            if (!std::isfinite (sample))
                return std::numeric_limits<float>::quiet_NaN();
            sumOfSquares += (double) sample * sample;
        }
    return (float) std::sqrt (sumOfSquares / (2.0 * out.getNumSamples()));
}

void writeEveryParameter (Processor& processor, float normalised)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (normalised);
}
} // namespace

TEST (NonFiniteParameters, NeverReachTheSound)
{
    const float before = [&]
    {
        Rig rig;
        rig.set ("drift", 0.0f); // each voice's drift is drawn at random
        rig.set ("osc2", 0.0f);
        rig.set ("chorus", 0.7f);
        rig.set ("delay", 0.5f);
        return chordLevel (rig, 20, {60});
    }();
    ASSERT_GT (before, 0.001f);

    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE (bad);
        Rig rig;
        rig.set ("chorus", 0.7f);
        rig.set ("delay", 0.5f);
        chordLevel (rig, 2);

        if (std::isnan (bad))
        {
            // JUCE's parameter ranges assert on a NaN before they clamp it (an infinity they clamp without a word).
            const testsupport::ExpectJuceAssertions nanOutOfRange ("juce_NormalisableRange.h");
            writeEveryParameter (*rig.processor, bad);
        }
        else
            writeEveryParameter (*rig.processor, bad);
        EXPECT_FALSE (std::isnan (chordLevel (rig, 20)));

        // A host that resets the parameters gets its sound back, with nothing left in the lines.
        for (auto* parameter : rig.processor->getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        rig.set ("drift", 0.0f);
        rig.set ("osc2", 0.0f);
        rig.set ("chorus", 0.7f);
        rig.set ("delay", 0.5f);
        rig.processor->resetPending = true;
        rig.render (blockSize);
        EXPECT_NEAR (chordLevel (rig, 20, {60}), before, 0.1f * before);
    }
}

// Preparing for playback reads the delay time too.
TEST (NonFiniteParameters, PrepareToPlayWithANonFiniteDelayTime)
{
    Rig rig;
    {
        const testsupport::ExpectJuceAssertions nanOutOfRange ("juce_NormalisableRange.h");
        rig.processor->apvts.getParameter ("time")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    }
    rig.processor->prepareToPlay (rate, blockSize);
    rig.processor->apvts.getParameter ("time")->setValueNotifyingHost (0.5f);
    EXPECT_FALSE (std::isnan (chordLevel (rig, 20)));
}
