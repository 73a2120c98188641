#pragma once

#include <juce_core/juce_core.h>

#include <map>

// One decoded Korg prologue program: its name, the English import report and
// the parameter values in the parameters' own units.
struct ProloguePatch
{
    juce::String name;
    juce::String report;
    std::map<juce::String, float> values;

    static bool read (const juce::File& file, int timbre, ProloguePatch& out, juce::String& error, int programIndex);
    static int countPrograms (const juce::File& file);
    static bool decode (const juce::MemoryBlock& data, int timbre, ProloguePatch& out, juce::String& error);

    static float pitchCents (int value);
    static float bipolar (int value);
};

// Prologue VPM oscillator type (0..15) to the "usertype" choice index.
extern const int vpmTypeMap[16];

// Report text with every known French report phrase replaced by its English wording.
juce::String englishReport (juce::String text);
