#pragma once

#include <cmath>
#include <juce_core/juce_core.h>

// Sine and tanh for the per-sample paths of the voice. Each agrees with the library
// function to well within single precision, at a fraction of its cost.
namespace fastmath
{
// sin (x) for |x| <= pi / 2 by its Taylor series to x^13: within 1e-9.
inline double sinNearZero (double x)
{
    const double x2 = x * x;
    return x * (1.0 + x2 * (-1.0 / 6.0 +
                            x2 * (1.0 / 120.0 +
                                  x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0 + x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0)))))));
}

// sin (x) for x in [-pi, pi].
inline double sinWithinPi (double x)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    if (x > 0.5 * pi)
        x = pi - x;
    else if (x < -0.5 * pi)
        x = -pi - x;
    return sinNearZero (x);
}

// sin (2 pi p) for a phase p in [0, 1).
inline double sinOfPhase (double p)
{
    return sinWithinPi (juce::MathConstants<double>::twoPi * (p < 0.5 ? p : p - 1.0));
}

// sin (x) for any moderate angle, reduced to [-pi, pi] in double precision.
inline float sin (float angle)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double x = (double) angle;
    const double turns = x * (1.0 / twoPi);
    const auto nearest = (double) (long long) (turns + (turns >= 0.0 ? 0.5 : -0.5));
    return (float) sinWithinPi (x - nearest * twoPi);
}

// tanh through one exponential: within 2e-7 of the library's tanhf.
inline float tanh (float x)
{
    return 1.0f - 2.0f / (std::exp (2.0f * x) + 1.0f);
}
} // namespace fastmath
