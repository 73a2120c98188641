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

// Longest report text kept from a restored state or a patch file: a report the decoder
// writes is a few hundred characters, so this leaves room for any real one, while a
// damaged or hostile state cannot make every later restore and REPORT carry megabytes.
constexpr int maxReportLength = 65536;

// Report text with every known French report phrase replaced by its English wording, in
// time linear in its length. A text longer than maxReportLength characters is cut to its
// first maxReportLength characters first.
juce::String englishReport (juce::String text);
