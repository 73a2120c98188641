#pragma once

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class Processor;

// A right-click or ctrl-click on these controls calls onLearn (the MIDI CC menu)
// instead of operating the control. The rest of that gesture (drags, release)
// is swallowed too, so a learn click never moves, opens or toggles anything.
class LearnSlider : public juce::Slider
{
public:
    ~LearnSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // The value box copies its colours from the look-and-feel when it is made, which
    // happens before the slider has a parent; it is made again whenever the slider
    // moves to another parent, so it follows the look-and-feel of its window.
    void parentHierarchyChanged() override;

    std::function<void()> onLearn;

private:
    bool learnGesture = false;
};

class LearnCombo : public juce::ComboBox
{
public:
    LearnCombo();
    ~LearnCombo() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onLearn;

private:
    bool learnGesture = false;
};

class LearnToggle : public juce::ToggleButton
{
public:
    explicit LearnToggle (const juce::String& buttonText);
    ~LearnToggle() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onLearn;

private:
    bool learnGesture = false;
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
