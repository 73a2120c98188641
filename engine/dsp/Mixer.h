#pragma once

#include "engine/FastMath.h"

#include <cmath>

// The voice's mixer, a chunk at a time: the USER oscillator first, then the VCOs (see
// Oscillators.h) and the sub-octave are added, and the sum is saturated before the filter.
namespace dsp
{
// Starts the mix with the USER oscillator's samples times its level, or silence without them.
inline void startMix (float* mix, const float* user, float level, int n)
{
    for (int i = 0; i < n; ++i)
        mix[i] = user != nullptr ? user[i] * level : 0.0f;
}

// Adds the sub-octave sine at `level`; at level 0 only its phase moves.
inline void addSubOctave (double& phase, const double* step, float level, float* mix, int n)
{
    if (level != 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            phase += step[i];
            while (phase >= 1.0)
                phase -= 1.0;
            mix[i] += (float) fastmath::sinOfTurns (phase) * level;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            phase += step[i];
        phase -= std::floor (phase);
    }
}

// The filter's saturating input.
inline void saturate (float* mix, int n)
{
    for (int i = 0; i < n; ++i)
        mix[i] = fastmath::tanhFast (mix[i]);
}
} // namespace dsp
