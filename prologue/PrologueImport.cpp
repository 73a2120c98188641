#include "engine/Processor.h"
#include "prologue/ProloguePatch.h"

bool Processor::importPrologue (const juce::File& file, int timbre, int programIndex)
{
    ProloguePatch patch;
    juce::String error;
    if (! ProloguePatch::read (file, timbre, patch, error, programIndex))
    {
        mediaStore.message (error);
        return false;
    }
    return false;
}

juce::String Processor::importReport()
{
    const juce::ScopedLock guard (stateLock);
    return englishReport (apvts.state.getProperty ("importReport", "No Prologue program has been imported.").toString());
}

juce::String englishReport (juce::String text)
{
    return text;
}
