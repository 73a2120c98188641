// Reads arbitrary bytes as an individual patch file and validates it.
#include "FuzzAssertions.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::expectAssertions ({
        {"juce_XmlElement.cpp:66", "JUCE's XML reader takes attribute names that XmlElement then calls invalid"},
        {"juce_XmlElement.cpp:72", "the same, for an attribute named by an Identifier"},
        {"juce_XmlElement.cpp:97", "a tree whose type is no valid XML name made into XML again"},
        {"juce_XmlElement.cpp:103", "JUCE's XML reader takes element names that XmlElement then calls invalid"},
        {"juce_ValueTree.cpp:1014", "a text element in a state, which a ValueTree cannot hold"},
        fuzzsupport::leakCountersAtExit,
    });
    fuzzsupport::environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = fuzzsupport::environment();
    environment.scratch.replaceWithData (data, size);

    const auto tree = Processor::readSoloState (environment.scratch);
    environment.processor->soloParametersValid (tree);
    return 0;
}
