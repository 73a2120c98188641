#include "support/PrivateFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <string>

// Every test executable runs in a private folder of its own (HOME, settings, documents
// and TMPDIR included), with JUCE initialised and this thread as the message thread.
int main (int argc, char** argv)
{
    const std::string program = argc > 0 ? argv[0] : "test";
    testsupport::isolateProcess (program.substr (program.find_last_of ('/') + 1).c_str());
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
