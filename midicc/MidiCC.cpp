#include "midicc/MidiCC.h"

MidiCC::MidiCC (juce::AudioProcessorValueTreeState&) {}

MidiCC::~MidiCC() = default;

int MidiCC::find (const juce::String& parameterId) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->id == parameterId)
            return (int) i;
    return -1;
}

juce::String MidiCC::description (const juce::String&) const
{
    return "MIDI CC: unassigned";
}

void MidiCC::store (juce::ValueTree&) const {}

void MidiCC::restore (const juce::ValueTree&) {}

void MidiCC::handle (int, int, int) {}

void MidiCC::menu (juce::Component&, const juce::String&) {}

void MidiCC::settings (juce::Component&) {}
