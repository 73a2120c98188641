/*
 * Checks NoiseGenerator against juce::Random. For each seed it must draw the same floats and hold
 * the same internal seed after every draw. Draws must stay below 1, skip (n) must reach the same
 * state as n draws, and two default-constructed generators must start from different seeds.
 */
#include "engine/NoiseGenerator.h"

#include <gtest/gtest.h>

namespace
{
// Seeds of every kind: small, negative, above 48 bits, the extremes.
const std::int64_t seeds[] = {
    0,
    1,
    0x5eed,
    -1,
    0xffffffffffffLL,
    (std::int64_t) 1 << 48 | 5,
    std::numeric_limits<std::int64_t>::min(),
    std::numeric_limits<std::int64_t>::max(),
};
} // namespace

TEST (NoiseGenerator, DrawsJuceRandomsSequence)
{
    for (const auto seed : seeds)
    {
        NoiseGenerator noise (seed);
        juce::Random reference (seed);

        for (int i = 0; i < 100000; ++i)
        {
            const float drawn = noise.nextFloat();
            const float expected = reference.nextFloat();
            ASSERT_EQ (drawn, expected) << "seed " << seed << ", draw " << i;
            // Comparing the seed after every draw catches a state that has drifted while the
            // rounded floats still agree.
            ASSERT_EQ (noise.getSeed(), reference.getSeed()) << "seed " << seed << ", draw " << i;
        }
    }
}

TEST (NoiseGenerator, DrawsStayBelowOne)
{
    // The seeds whose next state is 2^48 - 1 and 2^48 - 2^23: the two largest draws that
    // round to 1.0f and to the float just below it.
    for (const std::int64_t seed : {0x817bb27b1744LL, 0x7bd25bc62aa9LL})
    {
        NoiseGenerator noise (seed);
        juce::Random reference (seed);
        const float drawn = noise.nextFloat();
        EXPECT_LT (drawn, 1.0f);
        EXPECT_EQ (drawn, reference.nextFloat());
    }
}

TEST (NoiseGenerator, SkipEqualsThatManyDraws)
{
    for (const auto seed : seeds)
    {
        // Zero must leave the state as constructed. The other counts mix small values, values near
        // 64 and 128, and one large odd count.
        for (const std::uint64_t draws : {0ULL, 1ULL, 2ULL, 3ULL, 63ULL, 64ULL, 128ULL, 1000ULL, 1048579ULL})
        {
            NoiseGenerator skipped (seed), drawn (seed);
            // Only the states are compared after this; a skip and a loop of draws must end on the
            // same seed.
            skipped.skip (draws);
            for (std::uint64_t i = 0; i < draws; ++i)
                drawn.nextFloat();

            EXPECT_EQ (skipped.getSeed(), drawn.getSeed()) << "seed " << seed << ", draws " << draws;
        }
    }
}

TEST (NoiseGenerator, EveryGeneratorStartsElsewhere)
{
    NoiseGenerator first, second;
    // Two generators made one right after the other must not share a starting seed.
    EXPECT_NE (first.getSeed(), second.getSeed());
}
