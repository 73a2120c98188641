#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class Processor;
struct UserAsset;

// The USER WAV overview: the imported file's name and a decimated waveform,
// or "NO WAV LOADED". Reads the media store afresh at every repaint; the editor's
// refresh asks it to repaint when the store holds another WAV than the one drawn.
class WaveDisplay : public juce::Component
{
public:
    explicit WaveDisplay (Processor& processor);
    ~WaveDisplay() override;

    void paint (juce::Graphics& g) override;

    // Repaints when the media store holds another asset than the one last drawn (or
    // none where one was drawn); returns whether it did.
    bool refresh();

private:
    Processor& processorRef;
    // The asset of the last paint: a weak pointer, so that it keeps the asset's
    // control block (no later asset can be taken for it) but not its samples.
    std::weak_ptr<const UserAsset> drawn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveDisplay)
};
