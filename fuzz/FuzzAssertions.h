#pragma once

// A fuzzer feeds hostile input, and on some of it JUCE asserts before it refuses or
// mends what it was given: each fuzzer lists those assertions, with the reason, and
// they pass without a word. Any other JUCE assertion is a finding: it is printed and
// the process aborts, so that libFuzzer keeps the input that raised it. (Debug builds
// send each failed jassert to the current juce::Logger, see cmake/JuceModules.cmake.)

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <juce_core/juce_core.h>
#include <string>
#include <vector>

namespace fuzzsupport
{
struct ExpectedAssertion
{
    const char* where; // "juce_XmlElement.cpp:103": the source file and line of the jassert
    const char* why;   // what in the input raises it
};

class AssertionFilter : public juce::Logger
{
public:
    explicit AssertionFilter (std::initializer_list<ExpectedAssertion> list) : expected (list) {}

    void logMessage (const juce::String& message) override
    {
        // Plain text only: JUCE's leak counters report while the statics are destroyed.
        const std::string prefix = "JUCE Assertion failure in ";
        const auto text = message.toStdString();
        if (text.compare (0, prefix.size(), prefix) != 0)
            return;

        const auto where = text.substr (prefix.size());
        for (const auto& assertion : expected)
            if (where == assertion.where)
                return;

        std::fprintf (stderr, "unexpected JUCE assertion at %s\n", where.c_str());
        std::abort();
    }

private:
    const std::vector<ExpectedAssertion> expected;
};

// Makes the listed assertions the only ones this process accepts. Called once, before
// the first input. The filter is never destroyed: JUCE's leak counters report at exit,
// after every static of the fuzzer is gone.
inline void expectAssertions (std::initializer_list<ExpectedAssertion> list)
{
    juce::Logger::setCurrentLogger (new AssertionFilter (list));
}

// Each fuzzer's processor lives in a static made before some of JUCE's leak counters
// (one per class, made with its first object), which are then destroyed first and
// count what the processor still holds as leaked. LeakSanitizer checks for leaks.
constexpr ExpectedAssertion leakCountersAtExit{"juce_LeakedObjectDetector.h:92",
                                               "the processor still holds objects when JUCE's leak counters are destroyed at exit"};
} // namespace fuzzsupport
