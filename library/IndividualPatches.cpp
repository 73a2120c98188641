#include "engine/Processor.h"

bool Processor::openSoloFolder (const juce::File&, bool)
{
    mediaStore.message ("TAVU patch folder is unavailable");
    return false;
}

juce::ValueTree Processor::readSoloState (const juce::File&)
{
    return {};
}

bool Processor::soloParametersValid (const juce::ValueTree&) const
{
    return false;
}

bool Processor::applySolo (const juce::File& file)
{
    mediaStore.message ("Invalid TAVU DUVE patch: " + file.getFileName());
    return false;
}
