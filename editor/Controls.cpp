/*
 * Gives the editor's controls a MIDI learn gesture and value text in each parameter's unit.
 * LearnControl catches a right-click or ctrl-click in mouseDown, calls onLearn and keeps
 * learnGesture set, so the drag and release of that same gesture skip the base control. Knob and
 * Selector each join a label, a learn control and an APVTS attachment. KnobUnits turns a parameter
 * ID into formatting rules, and the Knob's two conversion lambdas each hold a copy of it.
 */
#include "editor/Controls.h"

#include "editor/JuceCompat.h"
#include "engine/Processor.h"

namespace
{
// Ctrl-click counts as well, so a learn needs no right button.
bool isLearnClick (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}

const juce::StringArray percentIds{"osc1",      "osc2",     "userlevel", "usershape",   "shape1",    "shape2", "scan",
                                   "resonance", "keytrack", "sustain",   "msustain",    "lfoamount", "depth",  "chorus",
                                   "feedback",  "delay",    "master",    "samplestart", "loopstart", "loopend"};

const juce::StringArray secondsIds{"attack", "decay", "release", "mattack", "mdecay", "mrelease", "glide", "time"};

// The unit rules of one knob, fixed at construction and owned by its two
// conversion callbacks.
struct KnobUnits
{
    // The scale maps the value to the percent shown: feedback 0.425 gives 0.425 / 0.85 * 100 = 50
    // %, and fromText turns "50" back into 0.425.
    explicit KnobUnits (const juce::String& parameterId)
        : id (parameterId), percent (percentIds.contains (parameterId)), seconds (secondsIds.contains (parameterId)),
          scale (parameterId == "feedback" ? 0.85
                 : parameterId == "delay"  ? 0.6
                                           : 1.0)
    {
    }

    // Checks run in order and the first match wins; anything unmatched falls to semitones. For
    // example, cutoff 1500 shows "1.50 kHz" and 800 shows "800 Hz", while a time of 0.25 shows
    // "0.250 s" and 2.5 shows "2.50 s".
    juce::String toText (double v) const
    {
        if (id == "root")
            return juce::String (juce::roundToInt (v)) + " MIDI";
        if (percent)
            return juce::String (juce::roundToInt (v / scale * 100.0)) + " %";
        if (seconds)
        {
            if (id == "glide" && v == 0.0)
                return "OFF";
            return juce::String (v, v < 1.0 ? 3 : 2) + " s";
        }
        if (id == "cutoff")
            return v >= 1000.0 ? juce::String (v / 1000.0, 2) + " kHz" : juce::String (juce::roundToInt (v)) + " Hz";
        if (id == "lforate")
            return juce::String (v, 2) + " Hz";
        if (id == "drift" || id == "detune")
            return juce::String (v, 1) + " ct";
        if (id == "egfilter" || id == "wheelcutoff")
            return juce::String (v, 2) + " oct";
        return juce::String (v, 2) + " st";
    }

    // The slider limits the result to the range and step afterwards.
    double fromText (const juce::String& text) const
    {
        // getDoubleValue reads the leading number and ignores the unit: "250 ms" on a time gives
        // 0.25, "1.5 kHz" gives 1500, and "OFF" reads as 0.
        const double d = text.getDoubleValue();
        if (percent)
            return d / 100.0 * scale;
        if (seconds && text.containsIgnoreCase ("ms"))
            return d / 1000.0;
        if (text.containsIgnoreCase ("kHz"))
            return d * 1000.0;
        return d;
    }

    // Copied into each lambda, so the rules live as long as the slider's functions.
    juce::String id;
    bool percent;
    bool seconds;
    double scale;
};
} // namespace

//==============================================================================
template <typename Control>
LearnControl<Control>::~LearnControl() = default;

template <typename Control>
void LearnControl<Control>::mouseDown (const juce::MouseEvent& e)
{
    // Set on every press, so a flag left over from an earlier gesture cannot leak into this one.
    // The base mouseDown is skipped, so nothing starts a drag, opens or toggles.
    learnGesture = isLearnClick (e);
    if (learnGesture)
    {
        if (onLearn)
            onLearn();
        return;
    }
    Control::mouseDown (e);
}

template <typename Control>
void LearnControl<Control>::mouseDrag (const juce::MouseEvent& e)
{
    if (!learnGesture)
        Control::mouseDrag (e);
}

template <typename Control>
void LearnControl<Control>::mouseUp (const juce::MouseEvent& e)
{
    // Reads and clears the flag in one step, so the next gesture starts clean.
    if (!std::exchange (learnGesture, false))
        Control::mouseUp (e);
}

// Explicit instantiations that match the extern declarations in the header; the member definitions
// above exist only here.
template class LearnControl<juce::Slider>;
template class LearnControl<juce::ComboBox>;
template class LearnControl<juce::ToggleButton>;

LearnSlider::~LearnSlider() = default;

void LearnSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The first click of the pair has already opened the learn menu, and the base handler would
    // reset the dial to its double-click value.
    if (!isLearnClick (e))
        juce::Slider::mouseDoubleClick (e);
}

void LearnSlider::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    // Called after the base handling, so the rebuilt value box takes its colours from the new
    // parent's look-and-feel.
    lookAndFeelChanged();
}

LearnCombo::LearnCombo() : LearnControl (juce::String()) {}

LearnCombo::~LearnCombo() = default;

LearnToggle::LearnToggle (const juce::String& buttonText) : LearnControl (buttonText) {}

LearnToggle::~LearnToggle() = default;

//==============================================================================
Knob::Knob (Processor& processor, const juce::String& parameterId, const juce::String& labelText)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (tavu::font (10.5f, true));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (label);
    addAndMakeVisible (slider);

    slider.setComponentID (parameterId);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The sweep runs from 216° to 504° (144°), leaving a 72° gap centred at the bottom; true stops
    // the dial at its ends instead of wrapping.
    slider.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 76, 17);
    slider.setNumDecimalPlacesToDisplay (2);

    auto* parameter = processor.apvts.getParameter (parameterId);
    jassert (parameter != nullptr);

    slider.setTooltip (parameter->getName (100) + " - " + processor.midiCC.description (parameterId) + " (right-click for MIDI Learn)");
    slider.onLearn = [this, &processor, parameterId] { processor.midiCC.menu (slider, parameterId); };

    // The attachment sets the value and its text at once, with the default formatting.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, parameterId, slider);

    const KnobUnits units (parameterId);
    slider.textFromValueFunction = [units] (double value) { return units.toText (value); };
    slider.valueFromTextFunction = [units] (const juce::String& text) { return units.fromText (text); };

    // The default is stored normalised (0 to 1) and is converted to the parameter's own range,
    // which is the range the slider shows.
    slider.setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));
    // Redraws the box now that the unit functions exist, since the attachment formatted it before
    // they were set.
    slider.updateText();
}

Knob::~Knob()
{
    // Detaches from the slider and parameter first, while the slider still exists.
    attachment.reset();
}

void Knob::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromTop (18));
    slider.setBounds (area);
}

//==============================================================================
Selector::Selector (Processor& processor, const juce::String& parameterId, const juce::String& labelText, const juce::StringArray& items)
{
    label.setText (labelText, juce::dontSendNotification);
    label.setFont (tavu::font (10.0f, true));
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
    addAndMakeVisible (combo);

    combo.setComponentID (parameterId);
    combo.onLearn = [this, &processor, parameterId] { processor.midiCC.menu (combo, parameterId); };
    combo.setTooltip (processor.midiCC.description (parameterId) + " (right-click for MIDI Learn)");
    // IDs start at 1 because ComboBox treats 0 as no selection. The attachment goes by item index,
    // so the nth item (from 0) is choice n.
    combo.addItemList (items, 1);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.apvts, parameterId, combo);
}

Selector::~Selector()
{
    attachment.reset();
}

void Selector::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromTop (16));
    // Inset 1 px at the top and bottom; jmax keeps the height from going negative when the area is
    // under 2 px.
    combo.setBounds (area.getX(), area.getY() + 1, area.getWidth(), juce::jmax (area.getHeight() - 2, 0));
}
