#pragma once

#include <atomic>
#include <string>

// JUCE reports a failed jassert through juce::logAssertion, which (built with
// JUCE_LOG_ASSERTIONS) writes "JUCE Assertion failure in <file>:<line>" to the current
// juce::Logger. The test main installs a logger that turns each such message into a
// failure of the running test, unless an ExpectJuceAssertions object on any thread
// expects it. So a passing run prints no assertion, and a new one fails where it
// appears.
namespace testsupport
{
// Installs the logger; the test main calls it once JUCE is initialised and calls
// removeJuceAssertionGuard before JUCE shuts down.
void installJuceAssertionGuard();
void removeJuceAssertionGuard();

// While alive, JUCE assertions raised in the named source ("juce_NormalisableRange.h",
// or with its line, "juce_NormalisableRange.h:253") are expected: they are counted
// instead of failing the test. The test fails when none was raised by the time it is
// destroyed, so an expectation cannot outlive the fault it was written for.
class ExpectJuceAssertions
{
public:
    explicit ExpectJuceAssertions (std::string where);
    ~ExpectJuceAssertions();

    int count() const { return seen.load(); }

    ExpectJuceAssertions (const ExpectJuceAssertions&) = delete;
    ExpectJuceAssertions& operator= (const ExpectJuceAssertions&) = delete;

private:
    friend class AssertionGuard;
    const std::string where;
    std::atomic<int> seen{0};
};
} // namespace testsupport
