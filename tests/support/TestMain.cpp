#include "support/JuceAssertions.h"
#include "support/PrivateFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <string>

// Every test executable runs in a private folder of its own (HOME, settings, documents
// and TMPDIR included), with JUCE initialised, this thread as the message thread, and
// every JUCE assertion that a test does not expect failing that test.
int main (int argc, char** argv)
{
    const std::string program = argc > 0 ? argv[0] : "test";
    testsupport::isolateProcess (program.substr (program.find_last_of ('/') + 1).c_str());
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    testsupport::installJuceAssertionGuard();
    const int result = RUN_ALL_TESTS();
    testsupport::removeJuceAssertionGuard();
    return result;
}
