#include "prologue/ProloguePatch.h"

const int vpmTypeMap[16] = { 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 4, 5 };

bool ProloguePatch::read (const juce::File&, int, ProloguePatch&, juce::String& error, int)
{
    error = "File missing or too large (16 MB maximum)";
    return false;
}

int ProloguePatch::countPrograms (const juce::File&)
{
    return 0;
}

bool ProloguePatch::decode (const juce::MemoryBlock&, int, ProloguePatch&, juce::String& error)
{
    error = "Invalid Prologue program (336 bytes expected)";
    return false;
}

float ProloguePatch::pitchCents (int)
{
    return 0.0f;
}

float ProloguePatch::bipolar (int)
{
    return 0.0f;
}
