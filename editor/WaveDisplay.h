#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class Processor;
struct UserAsset;

// The USER WAV overview: the imported file's name and a decimated waveform,
// or "NO WAV LOADED". Reads the media store afresh at every paint; the editor's
// refresh asks it to repaint whole when the store holds another WAV than the one of
// its last whole repaint, or when a paint since then drew another one.
class WaveDisplay : public juce::Component
{
public:
    explicit WaveDisplay (Processor& processor);
    ~WaveDisplay() override;

    void paint (juce::Graphics& g) override;

    // Repaints the whole display when the media store holds another asset than the one
    // of the last whole repaint asked for here (or none where there was one), or when a
    // paint since then drew another asset than that one; returns whether it did.
    bool refresh();

private:
    Processor& processorRef;
    // The asset of the last whole repaint asked for: a weak pointer, so that it keeps
    // the asset's control block (no later asset can be taken for it) but not its samples.
    // A paint may cover only part of the display (where a dialog uncovered it), so what
    // a paint drew is never taken as shown everywhere.
    std::weak_ptr<const UserAsset> requested;
    // A paint drew another asset than `requested`: part of the display may show it.
    bool strayPaint = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveDisplay)
};
