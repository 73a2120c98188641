#include "engine/Processor.h"

bool Processor::openSource (const juce::File&, bool)
{
    mediaStore.message ("No Prologue programs found in this source.");
    return false;
}

bool Processor::browse (int)
{
    return false;
}

juce::String Processor::browserLabel() const
{
    return "No patches selected";
}

void Processor::restoreBrowser() {}

bool Processor::openTavuSource (const juce::File&)
{
    mediaStore.message ("Choose a TAVU DUVE patch, patch folder or .tavubank bank");
    return false;
}

bool Processor::openPrologueSource (const juce::File&)
{
    mediaStore.message ("Choose a Prologue .prlgprog or .prlglib file.");
    return false;
}
