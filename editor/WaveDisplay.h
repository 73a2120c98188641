#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Processor;

// The USER WAV overview: the imported file's name and a decimated waveform,
// or "NO WAV LOADED". Reads the media store afresh at every repaint.
class WaveDisplay : public juce::Component
{
public:
    explicit WaveDisplay (Processor& processor);
    ~WaveDisplay() override;

    void paint (juce::Graphics& g) override;

private:
    Processor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveDisplay)
};
