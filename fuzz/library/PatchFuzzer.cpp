// Reads arbitrary bytes as an individual patch file and validates it.
#include "FuzzAssertions.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Patch text may hold XML names JUCE rejects or text elements, whose assertions pass; any
    // other aborts.
    fuzzsupport::expectAssertions ({fuzzsupport::xmlNameChecks, fuzzsupport::textInAState, fuzzsupport::leakCountersAtExit});
    fuzzsupport::environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = fuzzsupport::environment();
    // readSoloState reads a file, so each input first overwrites the one scratch file.
    environment.scratch.replaceWithData (data, size);

    const auto tree = Processor::readSoloState (environment.scratch);
    // The verdict is dropped: only a crash or unexpected assertion is a finding.
    environment.processor->soloParametersValid (tree);
    return 0;
}
