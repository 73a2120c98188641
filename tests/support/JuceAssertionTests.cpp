/*
 * Checks the guard from JuceAssertions. An assertion that no expectation covers fails the running
 * test, whether it is raised on this thread or on another. An expectation naming this file counts
 * such assertions. An expectation naming another line or a bare prefix of the file name does not
 * match. An expectation that sees nothing fails when it is destroyed. The EXPECT_NONFATAL_FAILURE
 * macros capture the guard's failures and check their text, so the tests themselves pass.
 */
#include "support/JuceAssertions.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <thread>

// jassert exists only where JUCE was built with assertions (Debug, or JUCE_LOG_ASSERTIONS).
#if JUCE_DEBUG || JUCE_LOG_ASSERTIONS

namespace
{
void raiseOne()
{
    // Reported as this file and this line, which is why the expectations below name
    // JuceAssertionTests.cpp.
    jassertfalse;
}
} // namespace

TEST (JuceAssertionGuard, AnUnexpectedAssertionFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE (raiseOne(), "unexpected JUCE assertion at JuceAssertionTests.cpp:");
}

TEST (JuceAssertionGuard, AnUnexpectedAssertionOnAnotherThreadFailsTheTest)
{
    // The failure is added from the spawned thread, which only the ON_ALL_THREADS form captures.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (std::thread (raiseOne).join(), "unexpected JUCE assertion at JuceAssertionTests.cpp:");
}

TEST (JuceAssertionGuard, AnExpectedAssertionIsCountedAndPasses)
{
    testsupport::ExpectJuceAssertions expected ("JuceAssertionTests.cpp");
    raiseOne();
    std::thread (raiseOne).join();
    // The guard's list of expectations is shared by all threads, so the assertion raised on the
    // other thread lands in this same object.
    EXPECT_EQ (expected.count(), 2);
}

TEST (JuceAssertionGuard, AnExpectationNamesItsFileAndLine)
{
    // Another line of the file, or a name the file only begins with, is not the one expected.
    EXPECT_NONFATAL_FAILURE (
        {
            testsupport::ExpectJuceAssertions thisFile ("JuceAssertionTests.cpp");
            testsupport::ExpectJuceAssertions anotherLine ("JuceAssertionTests.cpp:1");
            raiseOne();
        },
        "expected a JUCE assertion in JuceAssertionTests.cpp:1, none was raised");
    // The prefix is followed by 'p', not ':', so it does not match. thisFile absorbs the
    // assertion, and the only failure is aPrefix's destructor.
    EXPECT_NONFATAL_FAILURE (
        {
            testsupport::ExpectJuceAssertions thisFile ("JuceAssertionTests.cpp");
            testsupport::ExpectJuceAssertions aPrefix ("JuceAssertionTests.c");
            raiseOne();
        },
        "expected a JUCE assertion in JuceAssertionTests.c, none was raised");
}

TEST (JuceAssertionGuard, AnExpectedAssertionThatNeverComesFailsTheTest)
{
    // Nothing is raised inside the block, so the destructor's check fails.
    EXPECT_NONFATAL_FAILURE ({ testsupport::ExpectJuceAssertions expected ("juce_NormalisableRange.h"); },
                             "expected a JUCE assertion in juce_NormalisableRange.h, none was raised");
}

#endif
