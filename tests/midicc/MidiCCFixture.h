#pragma once

#include "engine/Processor.h"

#include <gtest/gtest.h>

// A real processor: its parameter tree and the CC map built over it.
class MidiCCTest : public testing::Test
{
protected:
    Processor processor;
    MidiCC& map = processor.midiCC;

    int index (const char* id) const { return map.find (id); }
    int ccOf (const char* id) const { return map.entries[(size_t) map.find (id)]->cc.load(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    // The parameter's value in its own units, as the audio side reads it.
    float valueOf (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
    float normalisedOf (const char* id) { return parameter (id).getValue(); }

    void set (const char* id, float units)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (units));
    }

    void send (int controller, int value, int midiChannel = 1) { map.handle (midiChannel, controller, value); }
};
