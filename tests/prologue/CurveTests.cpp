/*
 * Pins the curves ProloguePatch uses to turn stored words into values: pitchCents gives cents and
 * bipolar gives a signed depth. Both are flat from 492 to 532 and clamp past their ends, including
 * at the int extremes. Breakpoint tables check values within a tolerance, and loops check
 * monotonic growth and odd symmetry. Further tests check that neither curve allocates and that
 * vpmTypeMap folds 16 VPM types onto 8 user types.
 */
#include "prologue/ProloguePatch.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
struct CurvePoint
{
    int value;
    float expected;
};
} // namespace

TEST (PrologueCurves, PitchCentsFollowsItsBreakpoints)
{
    // Piecewise linear: from 4 to 356 the curve climbs 944 cents over 352 steps, so 100 gives
    // -1200 + 96 × 944 / 352 = -942.545. From 356 to 476 it rises 2 cents a step and from 476 to
    // 492 one a step. The upper half mirrors this, so 800 gives 256 + 132 × 944 / 352 = 610, and
    // 1020 gives 1200.
    const CurvePoint points[] = {
        {-5, -1200.0f},   {0, -1200.0f},   {4, -1200.0f},   {5, -1200.0f + 944.0f / 352.0f},
        {100, -942.545f}, {356, -256.0f},  {476, -16.0f},   {480, -12.0f},
        {492, 0.0f},      {512, 0.0f},     {532, 0.0f},     {540, 8.0f},
        {548, 16.0f},     {668, 256.0f},   {800, 610.0f},   {1020, 1200.0f},
        {1023, 1200.0f},  {1024, 1200.0f}, {5000, 1200.0f},
    };

    for (const auto& point : points)
        EXPECT_NEAR (ProloguePatch::pitchCents (point.value), point.expected, 0.001f) << "value " << point.value;

    // The centre and both int extremes are compared exactly, so clamping must give the end values
    // precisely and not wrap.
    EXPECT_EQ (ProloguePatch::pitchCents (512), 0.0f);
    EXPECT_EQ (ProloguePatch::pitchCents (std::numeric_limits<int>::min()), -1200.0f);
    EXPECT_EQ (ProloguePatch::pitchCents (std::numeric_limits<int>::max()), 1200.0f);
}

TEST (PrologueCurves, PitchCentsIsMonotonicAndFlatInTheCentre)
{
    for (int value = 1; value <= 1100; ++value)
        EXPECT_GE (ProloguePatch::pitchCents (value), ProloguePatch::pitchCents (value - 1)) << "value " << value;

    for (int value = 492; value <= 532; ++value)
        EXPECT_EQ (ProloguePatch::pitchCents (value), 0.0f) << "value " << value;
}

TEST (PrologueCurves, BipolarFollowsItsSquareLaw)
{
    // Below the dead zone the value is -((492 - v) / 481)², and above it ((v - 532) / 481)². So
    // 262 gives -(230 / 481)² = -0.22865, and 491 gives -(1 / 481)², about -4.3e-6.
    const CurvePoint points[] = {
        {0, -1.0f},       {11, -1.0f},  {12, -0.99585f}, {100, -0.66418f},     {262, -0.22865f}, {491, -0.0000043223f},
        {492, 0.0f},      {512, 0.0f},  {532, 0.0f},     {533, 0.0000043223f}, {762, 0.22865f},  {1000, 0.94668f},
        {1012, 0.99585f}, {1013, 1.0f}, {1023, 1.0f},
    };

    for (const auto& point : points)
        EXPECT_NEAR (ProloguePatch::bipolar (point.value), point.expected, std::abs (point.expected) * 1.0e-4f + 1.0e-9f)
            << "value " << point.value;

    // The smallest step off the dead zone must be non-zero and exactly mirrored on the other side.
    EXPECT_NE (ProloguePatch::bipolar (491), 0.0f);
    EXPECT_EQ (ProloguePatch::bipolar (491), -ProloguePatch::bipolar (533));
}

TEST (PrologueCurves, BipolarIsOddAroundTheDeadZoneAndDefinedForAnyInt)
{
    // Pairs 492 - n with 532 + n over 601 steps, covering both clamped ends (below 12 and above
    // 1012) as well as the curved part.
    for (int n = 0; n <= 600; ++n)
        EXPECT_EQ (ProloguePatch::bipolar (492 - n), -ProloguePatch::bipolar (532 + n)) << "n " << n;

    EXPECT_EQ (ProloguePatch::bipolar (std::numeric_limits<int>::min()), -1.0f);
    EXPECT_EQ (ProloguePatch::bipolar (std::numeric_limits<int>::max()), 1.0f);
}

TEST (PrologueCurves, CurvesDoNotAllocate)
{
    float sum = 0.0f;
    // Summing every result and checking that the sum is finite keeps the results in use while the
    // allocation check runs.
    EXPECT_NO_ALLOCATION (for (int value = 0; value < 1024; ++value) sum +=
                          ProloguePatch::pitchCents (value) + ProloguePatch::bipolar (value));
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (PrologueCurves, VpmTypesMapOntoTheEightUserTypes)
{
    // Entry i is the user type expected for VPM type i; several VPM types share one user type.
    const int expected[16] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 4, 5};
    for (int type = 0; type < 16; ++type)
        EXPECT_EQ (vpmTypeMap[type], expected[type]) << "type " << type;
}
