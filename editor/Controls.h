#pragma once

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class Processor;

// A right-click or ctrl-click on a learn control calls onLearn (the MIDI CC menu)
// instead of operating the control. The rest of that gesture (drags, release)
// is swallowed too, so a learn click never moves, opens or toggles anything.
// Made for juce::Slider, juce::ComboBox and juce::ToggleButton (Controls.cpp).
template <typename Control>
class LearnControl : public Control
{
public:
    using Control::Control;
    ~LearnControl() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onLearn;

private:
    bool learnGesture = false;
};

extern template class LearnControl<juce::Slider>;
extern template class LearnControl<juce::ComboBox>;
extern template class LearnControl<juce::ToggleButton>;

class LearnSlider : public LearnControl<juce::Slider>
{
public:
    ~LearnSlider() override;

    // A double learn click must not return the dial to its default.
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // The value box copies its colours from the look-and-feel when it is made, which
    // happens before the slider has a parent; it is made again whenever the slider
    // moves to another parent, so it follows the look-and-feel of its window.
    void parentHierarchyChanged() override;
};

class LearnCombo : public LearnControl<juce::ComboBox>
{
public:
    LearnCombo();
    ~LearnCombo() override;
};

class LearnToggle : public LearnControl<juce::ToggleButton>
{
public:
    explicit LearnToggle (const juce::String& buttonText);
    ~LearnToggle() override;
};

// A labelled rotary dial with a value box that shows and reads the parameter
// in its own unit (%, s, Hz/kHz, ct, oct, st, MIDI).
class Knob : public juce::Component
{
public:
    Knob (Processor& processor, const juce::String& parameterId, const juce::String& labelText);
    ~Knob() override;

    void resized() override;

    juce::Label label;
    LearnSlider slider;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

// A labelled combo box for a choice (or octave) parameter; item n (from 0)
// stands for the parameter's value n.
class Selector : public juce::Component
{
public:
    Selector (Processor& processor, const juce::String& parameterId, const juce::String& labelText, const juce::StringArray& items);
    ~Selector() override;

    void resized() override;

    juce::Label label;
    LearnCombo combo;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Selector)
};
