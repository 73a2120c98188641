#include "engine/Processor.h"

bool Processor::loadBytes (const juce::MemoryBlock&, const juce::String&)
{
    mediaStore.message ("WAV rejected: 16 MB maximum");
    return false;
}

void Processor::loadFile (const juce::File&)
{
    mediaStore.message ("Loading...");
}
