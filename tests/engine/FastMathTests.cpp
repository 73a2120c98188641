/*
 * Checks the engine's fastmath approximations against the standard library. Each case samples an
 * evenly spaced grid over an interval, keeps the largest error it finds and requires that error to
 * stay below the case's tolerance. Exact values at points such as zero and the saturated ends of
 * tanh are checked with equality. A last test tries single worst-case inputs that a grid could
 * step over. Float approximations are compared with the library evaluated at the input already
 * rounded to float, so the measured error is the function's own and not the rounding of its
 * argument.
 */
#include "engine/FastMath.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

// One approximation to check: the interval it is sampled over, the function under test, the
// library function it is held against, and the largest absolute difference allowed anywhere on the
// grid.
struct ApproximationCase
{
    const char* what;
    double from, to;
    std::function<double (double)> approximation;
    std::function<double (double)> exact;
    double tolerance;
};

// The voice's cheap sine and tanh stay within single precision of the library functions.
TEST (FastMath, AgreesWithTheLibraryOverItsRange)
{
    // The exact side of each float case takes (double) (float) x, so both sides see the same
    // rounded input. For example, x = 0.1 becomes the nearest float before either function runs.
    const ApproximationCase cases[]{
        {"series sine, filter range", 0.0, 0.18 * juce::MathConstants<double>::pi, fastmath::sinNearZero,
         [] (double x) { return std::sin (x); }, 1.0e-12},
        {"single-precision sine", -40.0, 40.0, [] (double x) { return (double) fastmath::sin ((float) x); },
         [] (double x) { return std::sin ((double) (float) x); }, 1.0e-7},
        {"tanh", -30.0, 30.0, [] (double x) { return (double) fastmath::tanh ((float) x); },
         [] (double x) { return std::tanh ((double) (float) x); }, 3.0e-7},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        double worst = 0.0;
        for (int i = 0; i <= 200000; ++i)
        {
            // 200001 points with both ends included: i = 0 gives from and i = 200000 gives to. In
            // the tanh case the step is 60 / 200000 = 0.0003.
            const double x = c.from + (c.to - c.from) * i / 200000.0;
            worst = std::max (worst, std::abs (c.approximation (x) - c.exact (x)));
        }
        EXPECT_LT (worst, c.tolerance);
    }

    // A tolerance test cannot prove these: tanh is exactly 0 at 0 and must saturate to exactly +1
    // and -1 far out.
    EXPECT_EQ (fastmath::tanh (0.0f), 0.0f);
    EXPECT_EQ (fastmath::tanh (100.0f), 1.0f);
    EXPECT_EQ (fastmath::tanh (-100.0f), -1.0f);
}

// The branch-free functions for vectorised loops, checked in relative or absolute error.
TEST (FastMath, BranchFreeFunctionsAgreeWithTheLibrary)
{
    // The same fields as ApproximationCase, plus a choice between relative and absolute error.
    // Relative error suits exp2, whose values span hundreds of orders of magnitude over these
    // ranges.
    struct Case
    {
        const char* what;
        double from, to;
        std::function<double (double)> approximation;
        std::function<double (double)> exact;
        double tolerance;
        bool relative;
    };

    const Case cases[]{
        {"double exp2", -30.0, 30.0, fastmath::exp2Accurate, [] (double x) { return std::exp2 (x); }, 1.0e-14, true},
        {"double exp2, extremes", -1000.0, 1000.0, fastmath::exp2Accurate, [] (double x) { return std::exp2 (x); }, 1.0e-14, true},
        {"float exp2", -40.0, 40.0, [] (double x) { return (double) fastmath::exp2Fast ((float) x); },
         [] (double x) { return std::exp2 ((double) (float) x); }, 3.0e-7, true},
        {"float tanh", -30.0, 30.0, [] (double x) { return (double) fastmath::tanhFast ((float) x); },
         [] (double x) { return std::tanh ((double) (float) x); }, 3.0e-7, false},
        {"float sine of turns", -3000.0, 3000.0, [] (double t) { return (double) fastmath::sinOfTurns ((float) t); },
         [] (double t) { return std::sin (juce::MathConstants<double>::twoPi * (double) (float) t); }, 2.2e-7, false},
        {"float sine of radians", -40.0, 40.0, [] (double x) { return (double) fastmath::sinOfRadians ((float) x); },
         [] (double x) { return std::sin ((double) (float) x); }, 2.2e-7, false},
        {"float sine of radians, whole range", -16777216.0, 16777216.0,
         [] (double x) { return (double) fastmath::sinOfRadians ((float) x); }, [] (double x) { return std::sin ((double) (float) x); },
         2.2e-7, false},
        {"double sine of a phase", 0.0, 1.0, fastmath::sinOfPhase,
         [] (double p) { return std::sin (juce::MathConstants<double>::twoPi * p); }, 7.0e-10, false},
        {"double sine of turns", -1000.0, 1000.0, [] (double t) { return fastmath::sinOfTurns (t); },
         [] (double t) { return std::sin (juce::MathConstants<double>::twoPi * t); }, 1.0e-11, false},
        {"float small sine", 0.0, 0.6, [] (double x) { return (double) fastmath::sinSmall ((float) x); },
         [] (double x) { return std::sin ((double) (float) x); }, 1.0e-7, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        double worst = 0.0;
        for (int i = 0; i <= 400000; ++i)
        {
            // 400001 grid points with both ends included. For the whole-range radians case the
            // step is 2^25 / 400000, about 84 radians.
            const double x = c.from + (c.to - c.from) * i / 400000.0;
            const double exact = c.exact (x);
            const double error = std::abs (c.approximation (x) - exact);
            // Only the exp2 cases divide by the exact value, and exp2 has no zero. The sine and
            // tanh cases cross zero, so they use absolute error, which avoids dividing by zero
            // there.
            worst = std::max (worst, c.relative ? error / std::abs (exact) : error);
        }
        EXPECT_LT (worst, c.tolerance);
    }

    EXPECT_EQ (fastmath::exp2Accurate (0.0), 1.0);
    EXPECT_EQ (fastmath::exp2Accurate (-3.0), 0.125);
    EXPECT_EQ (fastmath::tanhFast (0.0f), 0.0f);
    EXPECT_EQ (fastmath::tanhFast (100.0f), 1.0f);
    EXPECT_EQ (fastmath::tanhFast (-100.0f), -1.0f);
    EXPECT_EQ (fastmath::sinOfTurns (0.0f), 0.0f);
    EXPECT_EQ (fastmath::sinOfTurns (0.0), 0.0);
    EXPECT_EQ (fastmath::sinOfPhase (0.0), 0.0);
    // sinOfPhase must give exactly 0 at half a turn. A tolerance check could not require this, and
    // std::sin of twoPi * 0.5 is itself slightly off zero because pi is rounded.
    EXPECT_EQ (fastmath::sinOfPhase (0.5), 0.0);
    EXPECT_EQ (fastmath::sinOfRadians (0.0f), 0.0f);
}

// The inputs of the largest errors, found by trying every float of a range (every turn in
// [0, 0.5]; every angle up to 2^24 and in bands near 1000 and 100000 radians): the stated
// bounds hold there too, not only on a grid.
TEST (FastMath, SinesKeepTheirBoundsAtTheirWorstInputs)
{
    // Turns to radians: one turn is 2π.
    constexpr double fullTurn = juce::MathConstants<double>::twoPi;

    // Each worst input is tried with both signs. The float is widened to double before scaling, so
    // the reference is the sine of exactly the float that sinOfTurns received.
    for (const float t : {0.24899517f, -0.24899517f})
        EXPECT_LT (std::abs ((double) fastmath::sinOfTurns (t) - std::sin (fullTurn * (double) t)), 2.2e-7) << t;

    // Streaming x into the failure message shows which input broke the bound.
    for (const float x : {2054499.5f, -2054499.5f, 1.56448281f, 1063.41907f, 100089.555f})
        EXPECT_LT (std::abs ((double) fastmath::sinOfRadians (x) - std::sin ((double) x)), 2.2e-7) << x;
}
