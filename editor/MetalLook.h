/*
 * Declares the overrides the editor's controls draw through: four draw methods, two font getters
 * and the combo text placement. Their fixed sizes and colours are set where they are defined.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's brushed-metal look: text buttons, on/off switches, combo boxes
// and rotary knobs are drawn here; the rest keeps the V4 dark scheme.
class MetalLook : public juce::LookAndFeel_V4
{
public:
    // Sets the colour IDs that the inherited drawing still reads for text boxes, popup menus and
    // button text.
    MetalLook();
    ~MetalLook() override;

    // The definition ignores backgroundColour and picks its colours from the hover and pressed
    // flags alone.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    // Must stay in step with drawComboBox: the label stops 3 px before the arrow it draws.
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetalLook)
};
