#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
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

// sin (2 pi p) for a phase p in [0, 1), double precision: within 7e-10 (the series' end at
// pi / 2). The LFO's sine: it has always been taken with these operations, and the voice
// rounds it to float on its way to the pitch, where a whole-WAV wavetable cycle turns every
// rounding that comes out otherwise into a drift. Even the more accurate sinOfTurns moves
// such sounds audibly (the render case wav-whole-cycle-lfo-pitch). Without branches, so
// that loops over it vectorise.
inline double sinOfPhase (double p)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    const double x = juce::MathConstants<double>::twoPi * (p < 0.5 ? p : p - 1.0);
    const double folded = x > 0.5 * pi ? pi - x : (x < -0.5 * pi ? -pi - x : x);
    return sinNearZero (folded);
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

// The functions below have no branches, so that loops over arrays of them vectorise.

// 2^x for |x| <= 1000 in double precision: within 1e-14 relative.
inline double exp2Accurate (double x)
{
    x = x < -1000.0 ? -1000.0 : x;
    x = x > 1000.0 ? 1000.0 : x;
    constexpr double shifter = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
    const double shifted = x + shifter;
    const double n = shifted - shifter;
    const double y = (x - n) * 0.69314718055994530942; // |y| <= ln 2 / 2
    // e^y to y^11, in two halves that the processor evaluates side by side.
    const double y2 = y * y;
    const double y4 = y2 * y2;
    const double low = 1.0 + y * (1.0 + y * (1.0 / 2.0 + y * (1.0 / 6.0 + y * (1.0 / 24.0 + y * (1.0 / 120.0)))));
    const double high =
        1.0 / 720.0 + y * (1.0 / 5040.0 + y * (1.0 / 40320.0 + y * (1.0 / 362880.0 + y * (1.0 / 3628800.0 + y * (1.0 / 39916800.0)))));
    const double p = low + y2 * y4 * high;
    std::uint64_t integer, bits;
    std::memcpy (&integer, &shifted, sizeof integer);
    std::memcpy (&bits, &p, sizeof bits);
    bits += integer << 52; // n sits in the low bits of the shifted sum (unsigned: the rest shifts out)
    double result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

// 2^x for |x| <= 100 in single precision: within 3e-7 relative.
inline float exp2Fast (float x)
{
    x = x < -100.0f ? -100.0f : x;
    x = x > 100.0f ? 100.0f : x;
    constexpr float shifter = 12582912.0f; // 1.5 x 2^23
    const float shifted = x + shifter;
    const float n = shifted - shifter;
    const float y = (x - n) * 0.693147181f;
    const float p =
        1.0f + y * (1.0f + y * (1.0f / 2.0f +
                                y * (1.0f / 6.0f + y * (1.0f / 24.0f + y * (1.0f / 120.0f + y * (1.0f / 720.0f + y * (1.0f / 5040.0f)))))));
    std::uint32_t integer, bits;
    std::memcpy (&integer, &shifted, sizeof integer);
    std::memcpy (&bits, &p, sizeof bits);
    bits += integer << 23;
    float result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

// tanh in single precision: within 3e-7 of the library's; exactly 0 at 0 and +-1 beyond +-10.
inline float tanhFast (float x)
{
    x = x < -10.0f ? -10.0f : x;
    x = x > 10.0f ? 10.0f : x;
    return 1.0f - 2.0f / (exp2Fast (2.88539008f * x) + 1.0f);
}

// sin (2 pi t) for |t| < 2^21 turns, single precision: within 2.2e-7. The turn is reduced
// exactly, so every input errs as one in [-0.5, 0.5] does; measured over every float there,
// the largest error is 2.161e-7 (at t = 0.24899517).
inline float sinOfTurns (float t)
{
    constexpr float shifter = 12582912.0f;
    const float u = t - ((t + shifter) - shifter); // -0.5 .. 0.5
    const float a = u < 0.0f ? -u : u;
    const float folded = a < 0.5f - a ? a : 0.5f - a; // sin (2 pi a) = sin (2 pi (0.5 - a))
    const float x = (u < 0.0f ? -folded : folded) * 6.28318531f;
    const float x2 = x * x;
    return x * (1.0f +
                x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f + x2 * (-1.0f / 39916800.0f))))));
}

// sin (2 pi t) for |t| < 2^50 turns, double precision: within 1e-11.
inline double sinOfTurns (double t)
{
    constexpr double shifter = 6755399441055744.0;
    const double u = t - ((t + shifter) - shifter);
    const double a = u < 0.0 ? -u : u;
    const double folded = a < 0.5 - a ? a : 0.5 - a;
    const double x = (u < 0.0 ? -folded : folded) * juce::MathConstants<double>::twoPi;
    const double x2 = x * x;
    return x * (1.0 +
                x2 * (-1.0 / 6.0 +
                      x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 +
                                                x2 * (1.0 / 362880.0 + x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0 +
                                                                                                       x2 * (-1.0 / 1307674368000.0))))))));
}

// sin (x) for |x| <= 2^24 radians given in single precision: the angle is reduced to a turn in
// double precision, the sine is taken in single precision: within 2.2e-7. Measured over
// every float up to 2^24, the largest error is 2.162e-7 (at x = 2054499.5). Beyond, the
// rounding of x / 2 pi in double precision grows with x (1e-4 near 2^39).
inline float sinOfRadians (float x)
{
    constexpr double shifter = 6755399441055744.0;
    const double t = (double) x * (1.0 / juce::MathConstants<double>::twoPi);
    return sinOfTurns ((float) (t - ((t + shifter) - shifter)));
}

// sin (x) for 0 <= x <= 0.6 (the filter's range), single precision.
inline float sinSmall (float x)
{
    const float x2 = x * x;
    return x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
}
} // namespace fastmath
