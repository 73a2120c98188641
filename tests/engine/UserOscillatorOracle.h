#pragma once

#include "engine/FastMath.h"
#include "engine/Voice.h"

// The USER oscillator one sample at a time, the VPM engine written out plainly: the oracle that
// the voice's chunked rendering (Voice::renderUser, Voice::skipUser) is checked against. It runs
// on the voice's own state: its phases, its last VPM output (the feedback) and its noise.
namespace enginetest
{
inline float vpmSample (Voice& voice, const Voice::UserBlock& block, float frequency)
{
    struct Type
    {
        double ratio;
        double feedback;
        float index;
    };
    // Sin 1 .. 4, Fat 1 and 2 (saturated), Air 1 and 2 (noise in the modulator; Air 2 also in the phase).
    static constexpr Type types[8] = {{1.0, 0.0, 4.0f}, {2.0, 2.0, 4.0f}, {3.0, 0.0, 4.0f}, {4.0, 0.0, 4.0f},
                                      {0.5, 2.0, 7.0f}, {1.5, 0.0, 7.0f}, {1.0, 0.0, 7.0f}, {1.0, 0.0, 7.0f}};
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    auto advance = [] (double phase, double increment)
    {
        phase += juce::jmin (increment, 0.45);
        return phase >= 1.0 ? phase - 1.0 : phase;
    };

    const auto& type = types[block.type];
    const float s = block.shape;
    const double increment = (double) frequency / voice.sampleRate;
    voice.userPhase[0] = advance (voice.userPhase[0], increment);
    voice.userPhase[1] = advance (voice.userPhase[1], type.ratio * increment);

    const auto c = (float) (twoPi * voice.userPhase[0]);
    auto mod = (float) std::sin (twoPi * voice.userPhase[1] + type.feedback * (double) voice.vpmPrevOut * (double) s);

    float out;
    if (block.type >= 6)
    {
        const float r1 = voice.random.nextFloat();
        mod = mod * (1.0f - s) + s * (2.0f * r1 - 1.0f);
        const float phaseNoise = block.type == 7 ? 1.5f * s * (2.0f * voice.random.nextFloat() - 1.0f) : 0.0f;
        out = fastmath::sin (c + phaseNoise + type.index * s * mod);
    }
    else
    {
        out = fastmath::sin (c + type.index * s * mod);
    }

    if (block.type == 4 || block.type == 5)
        out = fastmath::tanh ((3.0f * s + 1.0f) * out);

    voice.vpmPrevOut = out;
    return out;
}

// One sample of the USER oscillator: the VPM engine above, or the voice's own WAV engine.
inline float userSample (Voice& voice, const Voice::UserBlock& block, float frequency)
{
    return block.engine == 1 ? voice.wavSample (block, frequency) : vpmSample (voice, block, frequency);
}
} // namespace enginetest
