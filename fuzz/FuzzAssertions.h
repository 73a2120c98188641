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

using ExpectedAssertions = std::vector<ExpectedAssertion>;

class AssertionFilter : public juce::Logger
{
public:
    explicit AssertionFilter (std::initializer_list<ExpectedAssertions> groups)
    {
        for (const auto& group : groups)
            expected.insert (expected.end(), group.begin(), group.end());
    }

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
    ExpectedAssertions expected;
};

// Makes the listed assertions the only ones this process accepts. Called once, before
// the first input. The filter is never destroyed: JUCE's leak counters report at exit,
// after every static of the fuzzer is gone.
inline void expectAssertions (std::initializer_list<ExpectedAssertions> groups)
{
    juce::Logger::setCurrentLogger (new AssertionFilter (groups));
}

// JUCE's XML reader takes element and attribute names that XmlElement then calls invalid.
inline const ExpectedAssertions xmlNameChecks{
    {"juce_XmlElement.cpp:66", "an attribute name that JUCE's XML reader took"},
    {"juce_XmlElement.cpp:72", "the same, for an attribute named by an Identifier"},
    {"juce_XmlElement.cpp:97", "a tree whose type is no valid XML name made into XML again"},
    {"juce_XmlElement.cpp:103", "an element name that JUCE's XML reader took"},
};

// A text element in a state or patch, which a ValueTree cannot hold.
inline const ExpectedAssertions textInAState{{"juce_ValueTree.cpp:1014", "a text element in a state's XML"}};

// An empty key in a bank's JSON, which becomes an empty Identifier.
inline const ExpectedAssertions emptyJsonKey{{"juce_Identifier.cpp:49", "an empty key in the JSON"}};

// Each fuzzer's processor lives in a static made before some of JUCE's leak counters
// (one per class, made with its first object), which are then destroyed first and
// count what the processor still holds as leaked. LeakSanitizer checks for leaks.
inline const ExpectedAssertions leakCountersAtExit{
    {"juce_LeakedObjectDetector.h:92", "the processor still holds objects when JUCE's leak counters are destroyed at exit"}};
} // namespace fuzzsupport
