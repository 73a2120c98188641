#pragma once

#include "engine/FastMath.h"

#include <juce_core/juce_core.h>

// The voice's 12 dB low-pass state-variable filter: its coefficient from a cutoff in hertz and
// the two passes of its step per sample, folded into one.
namespace dsp
{
// The coefficient limits at one sample rate: 20 Hz .. 0.18 x the rate.
struct FilterRange
{
    explicit FilterRange (double sampleRate)
        : maximumCutoff (0.18 * sampleRate), piOverRate (juce::MathConstants<double>::pi / sampleRate), lowestG (coefficient (0.0)),
          highestG (coefficient (maximumCutoff)), maximumCutoffF ((float) maximumCutoff), piOverRateF ((float) piOverRate)
    {
    }

    // The coefficient for a cutoff in hertz, in double precision.
    float coefficient (double fc) const
    {
        const double f = fc < 20.0 ? 20.0 : juce::jmin (fc, maximumCutoff);
        // The argument stays within (0, 0.18 pi], where the series is exact to single precision.
        return (float) fastmath::sinNearZero (piOverRate * f);
    }

    // The coefficients for cutoff x 2^octaves[i], in single precision; the limits are reached
    // exactly as coefficient() reaches them.
    void coefficients (float cutoff, const float* octaves, float* g, int n) const
    {
        for (int i = 0; i < n; ++i)
        {
            const float fc = cutoff * fastmath::exp2Fast (octaves[i]);
            const float inside = fastmath::sinSmall (piOverRateF * fc);
            const float limited = fc >= maximumCutoffF ? highestG : inside;
            g[i] = fc < 20.0f ? lowestG : limited;
        }
    }

    double maximumCutoff;
    double piOverRate;
    float lowestG;
    float highestG;
    float maximumCutoffF;
    float piOverRateF;
};

// Two passes of the state-variable filter (low += g band; band += g (x - low + k band)) fold
// into one step: low' = low + c (x - low) + b band, band' = band + b (x - low) + e band.
struct FilterStep
{
    float b, c, e;

    // One sample through the filter; returns the new low-pass output.
    float advance (float& low, float& band, float x) const
    {
        const float w = x - low;
        low += c * w + b * band;
        band += b * w + e * band;
        return low;
    }
};

inline FilterStep filterStep (float g, float k)
{
    const float q = g * (k - g);
    return {g * (2.0f + q), g * g, q * (2.0f + q) - g * g};
}

// Filters `n` samples with one coefficient; `out` is the low-pass output.
inline void lowPass (float& low, float& band, FilterStep step, const float* in, float* out, int n)
{
    float l = low, b = band;
    for (int i = 0; i < n; ++i)
        out[i] = step.advance (l, b, in[i]);
    low = l;
    band = b;
}

// Filters `n` samples with a coefficient g[i] per sample and damping k.
inline void lowPass (float& low, float& band, const float* g, float k, const float* in, float* out, int n)
{
    float l = low, b = band;
    for (int i = 0; i < n; ++i)
        out[i] = filterStep (g[i], k).advance (l, b, in[i]);
    low = l;
    band = b;
}
} // namespace dsp
