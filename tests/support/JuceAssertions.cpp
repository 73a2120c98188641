/*
 * A single AssertionGuard becomes JUCE's current logger, and ExpectJuceAssertions objects register
 * with it on construction and leave on destruction. When a message starts with JUCE's assertion
 * prefix, the rest of it is matched under a mutex against the registered expectations. The first
 * match counts the assertion; with no match, the running test gets a failure. All other messages
 * go on to JUCE's debug output. Assertions are caught only between installJuceAssertionGuard and
 * removeJuceAssertionGuard.
 */
#include "support/JuceAssertions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <mutex>
#include <vector>

namespace testsupport
{
class AssertionGuard : public juce::Logger
{
public:
    static AssertionGuard& instance()
    {
        // Built on first use with thread-safe initialisation, and alive until the program exits.
        static AssertionGuard guard;
        return guard;
    }

    void add (ExpectJuceAssertions* expectation)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        expectations.push_back (expectation);
    }

    void remove (ExpectJuceAssertions* expectation)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        // Removes every entry equal to the pointer.
        expectations.erase (std::remove (expectations.begin(), expectations.end(), expectation), expectations.end());
    }

    void logMessage (const juce::String& message) override
    {
        static const juce::String prefix ("JUCE Assertion failure in ");
        if (!message.startsWith (prefix))
        {
            juce::Logger::outputDebugString (message);
            return;
        }

        const auto where = message.substring (prefix.length()).toStdString();
        {
            const std::lock_guard<std::mutex> hold (mutex);
            // Expectations are tried in registration order, and only the first one that matches
            // counts the assertion.
            for (auto* expectation : expectations)
                if (matches (expectation->where, where))
                {
                    // seen is atomic, so count() can read it without taking the mutex.
                    ++expectation->seen;
                    return;
                }
        }
        // GoogleTest's failures are thread-safe: one raised on another thread counts
        // against the test that is running (or, between tests, against the program).
        ADD_FAILURE() << "unexpected JUCE assertion at " << where;
    }

private:
    // "file" matches "file:<any line>"; "file:line" matches only itself.
    static bool matches (const std::string& expected, const std::string& where)
    {
        if (expected == where)
            return true;
        // Example: expected "a.cpp" and where "a.cpp:12" match, since 8 > 5, the first five
        // characters agree and where[5] is ':'. Expected "a.c" fails on where[3] being 'p'. An
        // expectation that contains ':' matches only by exact equality.
        return expected.find (':') == std::string::npos && where.size() > expected.size() &&
               where.compare (0, expected.size(), expected) == 0 && where[expected.size()] == ':';
    }

    std::mutex mutex;
    std::vector<ExpectJuceAssertions*> expectations;
};

void installJuceAssertionGuard()
{
    juce::Logger::setCurrentLogger (&AssertionGuard::instance());
}

void removeJuceAssertionGuard()
{
    juce::Logger::setCurrentLogger (nullptr);
}

ExpectJuceAssertions::ExpectJuceAssertions (std::string source) : where (std::move (source))
{
    AssertionGuard::instance().add (this);
}

ExpectJuceAssertions::~ExpectJuceAssertions()
{
    // Unregisters first, so that assertions arriving from other threads stop counting into an
    // object that is being destroyed.
    AssertionGuard::instance().remove (this);
    EXPECT_GT (seen.load(), 0) << "expected a JUCE assertion in " << where << ", none was raised";
}
} // namespace testsupport
