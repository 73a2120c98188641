#include "editor/Editor.h"

#include "engine/Processor.h"

Editor::Editor (Processor& processor) : juce::AudioProcessorEditor (processor), processorRef (processor)
{
    setSize (1152, 774);
    startTimerHz (8);
}

Editor::~Editor()
{
    stopTimer();
}

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF163F8A));
}

void Editor::resized() {}

void Editor::timerCallback()
{
    processorRef.mediaStore.collect();
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}
