#include "engine/Processor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST (Processor, RendersABlockWithoutAllocating)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

    EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));
    EXPECT_EQ (processor.getParameters().size(), 53);
}
