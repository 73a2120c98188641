#pragma once

#include <cstdint>
#include <juce_core/juce_core.h>
#include <limits>

// The noise of the USER oscillator's Air types: a 48-bit linear congruential generator,
// x' = (x * 0x5DEECE66D + 11) mod 2^48 (the constants of POSIX drand48), whose bits 16 to
// 47, divided by 2^32, make each draw a float in [0, 1). From the same seed it draws the
// same sequence as juce::Random's nextFloat, which the USER oscillator used before, so
// sounds keep their noise. A seed is any 64-bit value; the first draw keeps its low 48 bits.
// No allocation, no lock: a voice owns one and draws from it on the render thread.
class NoiseGenerator
{
public:
    // A different seed for every generator, from the clock and the object's address.
    NoiseGenerator() : seed ((std::uint64_t) juce::Random().nextInt64()) {}
    explicit NoiseGenerator (std::int64_t initialSeed) noexcept : seed ((std::uint64_t) initialSeed) {}

    void setSeed (std::int64_t newSeed) noexcept { seed = (std::uint64_t) newSeed; }
    std::int64_t getSeed() const noexcept { return (std::int64_t) seed; }

    float nextFloat() noexcept
    {
        seed = (seed * multiplier + increment) & mask;
        const float result = (float) (std::uint32_t) (seed >> 16) / 4294967296.0f;
        // Rounding to float takes the draws just below 1 up to 1; they stay below it.
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    // The same as `draws` calls of nextFloat, in about log2(draws) steps: the affine step
    // x' = a x + c composed with itself by repeated squaring (all arithmetic mod 2^64,
    // whose low 48 bits are the generator's).
    void skip (std::uint64_t draws) noexcept
    {
        if (draws == 0)
            return;

        std::uint64_t a = 1, c = 0;                            // the steps composed so far
        std::uint64_t powerA = multiplier, powerC = increment; // 2^k steps
        for (; draws > 0; draws >>= 1)
        {
            if ((draws & 1) != 0)
            {
                a = a * powerA;
                c = c * powerA + powerC;
            }
            powerC = powerC * powerA + powerC;
            powerA = powerA * powerA;
        }

        seed = (seed * a + c) & mask;
    }

private:
    static constexpr std::uint64_t multiplier = 0x5deece66dULL;
    static constexpr std::uint64_t increment = 11;
    static constexpr std::uint64_t mask = 0xffffffffffffULL;

    std::uint64_t seed;
};
