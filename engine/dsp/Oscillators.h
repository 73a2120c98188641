#pragma once

#include <cmath>
#include <juce_core/juce_core.h>

// The voice's analog-style oscillators: band-limited saw and pulse (polyBLEP) and a plain
// triangle, rendered a chunk at a time into a mix. A phase is a fraction of a cycle in [0, 1).
namespace dsp
{
// Moves a phase on by one increment below one cycle.
inline double advancePhase (double phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
    return phase;
}

// Band-limiting correction for a unit step at phase 0, spread over one increment on either side.
inline float blep (double t, double dt)
{
    if (t < dt)
    {
        const double x = t / dt;
        return (float) (2.0 * x - x * x - 1.0);
    }

    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return (float) (x * x + 2.0 * x + 1.0);
    }

    return 0.0f;
}

enum class Wave
{
    saw,
    triangle,
    pulse
};

// Adds `n` samples of the wave times `level` to `mix`, each after its phase increment dt[i].
// The pulse's width is `shape` plus widthOffset[i] (or `shape` alone without offsets), kept
// within 0.05 .. 0.95.
template <Wave wave>
void addWave (float level, float shape, const float* widthOffset, double& phase, const double* dt, float* mix, int n)
{
    const double fixedWidth = juce::jmax (0.05, juce::jmin ((double) (shape + 0.0f), 0.95));
    double p = phase;
    for (int i = 0; i < n; ++i)
    {
        p += dt[i];
        if (p >= 1.0)
            p -= 1.0;

        float s;
        if constexpr (wave == Wave::saw)
        {
            s = (float) (2.0 * p - 1.0) - blep (p, dt[i]);
        }
        else if constexpr (wave == Wave::triangle)
        {
            s = (float) (1.0 - 4.0 * std::abs (p - 0.5));
        }
        else
        {
            const double w = widthOffset != nullptr ? juce::jmax (0.05, juce::jmin ((double) (shape + widthOffset[i]), 0.95)) : fixedWidth;
            double q = p - w;
            if (q < 0.0)
                q += 1.0;
            s = (p < w ? 1.0f : -1.0f) + blep (p, dt[i]) - blep (q, dt[i]);
        }
        mix[i] += s * level;
    }
    phase = p;
}

// One VCO: wave 0 saw, 1 triangle, any other pulse. At level 0 only its phase moves.
inline void addVco (int wave, float level, float shape, const float* widthOffset, double& phase, const double* dt, float* mix, int n)
{
    if (level == 0.0f)
    {
        for (int i = 0; i < n; ++i)
            phase = advancePhase (phase, dt[i]);
        return;
    }

    if (wave == 0)
        addWave<Wave::saw> (level, shape, widthOffset, phase, dt, mix, n);
    else if (wave == 1)
        addWave<Wave::triangle> (level, shape, widthOffset, phase, dt, mix, n);
    else
        addWave<Wave::pulse> (level, shape, widthOffset, phase, dt, mix, n);
}
} // namespace dsp
