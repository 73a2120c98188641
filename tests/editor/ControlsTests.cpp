/*
 * Tests the editor's knobs, selectors and learn-aware controls. Each knob's slider shows a value
 * as text and reads typed text back, clamped to its range and round-tripping within the precision
 * it shows. A double-click returns a knob to its default, and labels sit above their controls. A
 * right or ctrl click calls onLearn in place of the usual action. Most cases are tables of id,
 * value and text run through getTextFromValue and getValueFromText, with helpers such as knobFor,
 * selectorFor, rawValue, setParameter and mouseEvent coming from EditorFixture.
 */
#include "EditorTestSupport.h"

#include <cmath>

namespace
{
struct TextCase
{
    const char* id;
    double value;
    const char* text;
};

// One typed text with the value it must read as and the error allowed; 0 demands an exact value.
struct ParseCase
{
    const char* id;
    const char* text;
    double value;
    double tolerance;
};

// Half a unit of the last digit a knob text shows, in the parameter's units.
double displayedPrecision (const juce::String& id, const juce::String& text)
{
    // Takes the number before the first space and counts its decimals: "0.020 s" has three, so the
    // unit is 0.001 s.
    const auto number = text.upToFirstOccurrenceOf (" ", false, false);
    const int decimals = number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false).length() : 0;
    double unit = std::pow (10.0, -decimals);
    // Percent texts show a share of the parameter's top value: 100 % is 0.85 for feedback and 0.6
    // for delay. So "35 %" on feedback has a unit of 1 × 0.85 / 100 = 0.0085 and a tolerance of
    // about 0.00425.
    if (text.endsWith ("%"))
        unit *= (id == "feedback" ? 0.85 : id == "delay" ? 0.6 : 1.0) / 100.0;
    else if (text.endsWith ("kHz"))
        unit *= 1000.0;
    // The 1e-6 margin lets a value lying at exactly half a unit still pass.
    return 0.5 * unit + 1e-6;
}
} // namespace

using KnobText = EditorFixture;

TEST_F (KnobText, ValueToText)
{
    // Note 999.6 Hz shows as "1000 Hz" rather than switching to kHz, and glide at 0 shows OFF.
    const TextCase cases[] = {
        {"feedback", 0.0, "0 %"},      {"feedback", 0.85, "100 %"},      {"feedback", 0.3, "35 %"},
        {"delay", 0.6, "100 %"},       {"master", 0.7, "70 %"},          {"shape1", 0.5, "50 %"},
        {"shape1", 0.95, "95 %"},      {"cutoff", 2000.0, "2.00 kHz"},   {"cutoff", 999.6, "1000 Hz"},
        {"cutoff", 350.0, "350 Hz"},   {"cutoff", 18000.0, "18.00 kHz"}, {"attack", 0.02, "0.020 s"},
        {"release", 1.5, "1.50 s"},    {"time", 0.35, "0.350 s"},        {"glide", 0.0, "OFF"},
        {"glide", 0.001, "0.001 s"},   {"root", 60.0, "60 MIDI"},        {"detune", 5.0, "5.0 ct"},
        {"drift", 2.0, "2.0 ct"},      {"egfilter", -6.0, "-6.00 oct"},  {"wheelcutoff", 3.0, "3.00 oct"},
        {"lforate", 1.0, "1.00 Hz"},   {"tune1", 0.0, "0.00 st"},        {"usertune", -24.0, "-24.00 st"},
        {"egpitch", 12.5, "12.50 st"}, {"mattack", 5.0, "5.00 s"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (knobFor (c.id).slider.getTextFromValue (c.value), c.text) << c.id << " " << c.value;
}

TEST_F (KnobText, TextToValue)
{
    // Typed text may drop or repeat the unit, use any case and start with spaces. "ms" divides by
    // 1000 and "kHz" multiplies by 1000, even on lforate, and "abc" reads as 0. The result isn't
    // clamped here; the next test shows setValue clamps it.
    const ParseCase cases[] = {
        {"feedback", "100", 0.85, 1e-6},     {"feedback", "50%", 0.425, 1e-6},  {"delay", "50%", 0.3, 1e-6},
        {"master", "45", 0.45, 1e-5},        {"master", "45 %", 0.45, 1e-5},    {"cutoff", "2 kHz", 2000.0, 0.0},
        {"cutoff", "2KHZ", 2000.0, 0.0},     {"cutoff", "350", 350.0, 0.0},     {"attack", "20 ms", 0.02, 1e-5},
        {"attack", "20MS", 0.02, 1e-5},      {"attack", "0.5", 0.5, 1e-9},      {"glide", "OFF", 0.0, 0.0},
        {"lforate", "1.5 kHz", 1500.0, 0.0}, {"detune", "-7.5 ct", -7.5, 1e-9}, {"root", "  72 MIDI", 72.0, 0.0},
        {"egfilter", "abc", 0.0, 0.0},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (knobFor (c.id).slider.getValueFromText (c.text), c.value, c.tolerance) << c.id << " \"" << c.text << "\"";
}

TEST_F (KnobText, TypedValuesAreLimitedToTheRange)
{
    auto& attack = knobFor ("attack").slider;
    // "20" reads as 20 s, which setValue clamps to attack's top of 5 s; the synchronous
    // notification writes it through to the parameter at once.
    attack.setValue (attack.getValueFromText ("20"), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (attack.getValue(), 5.0);
    EXPECT_FLOAT_EQ (rawValue ("attack"), 5.0f);

    auto& rate = knobFor ("lforate").slider;
    rate.setValue (rate.getValueFromText ("1.5 kHz"), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (rate.getValue(), 20.0);

    auto& feedback = knobFor ("feedback").slider;
    // "50%" is half of feedback's 0.85, which is 0.425, and shows back as "50 %".
    feedback.setValue (feedback.getValueFromText ("50%"), juce::sendNotificationSync);
    EXPECT_NEAR (rawValue ("feedback"), 0.425f, 1e-6);
    EXPECT_EQ (feedback.getTextFromValue (feedback.getValue()), "50 %");
}

TEST_F (KnobText, EveryShownTextReadsBackAsTheShownValue)
{
    // For each knob, six points across the normalised range become parameter values, are shown as
    // text and read back. Each must come back within half a unit of the last shown digit; OFF has
    // no number to read, so it is skipped.
    for (auto* knob : editor->knobs)
    {
        const auto id = knob->slider.getComponentID();
        auto* parameter = processor.apvts.getParameter (id);
        for (float proportion : {0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f})
        {
            const double value = parameter->convertFrom0to1 (proportion);
            const auto text = knob->slider.getTextFromValue (value);
            if (text == "OFF")
                continue;
            EXPECT_NEAR (knob->slider.getValueFromText (text), value, displayedPrecision (id, text)) << id << " " << text;
        }
    }
}

TEST_F (KnobText, ValueBoxShowsTheKnobsOwnFormat)
{
    EXPECT_EQ (knobFor ("cutoff").slider.getTextFromValue (knobFor ("cutoff").slider.getValue()), "3.50 kHz");
    setParameter ("glide", 0.0f);
    EXPECT_EQ (knobFor ("glide").slider.getTextFromValue (knobFor ("glide").slider.getValue()), "OFF");
}

TEST_F (KnobText, DoubleClickReturnsToTheDefault)
{
    auto& cutoff = knobFor ("cutoff").slider;
    cutoff.setValue (100.0, juce::sendNotificationSync);
    // A double-click with no modifiers returns cutoff to 3500 Hz, on both the slider and the
    // parameter.
    cutoff.mouseDoubleClick (mouseEvent (cutoff, {}, {10, 10}, {10, 10}, false, 2));
    EXPECT_NEAR (cutoff.getValue(), 3500.0, 1e-2);
    EXPECT_NEAR (rawValue ("cutoff"), 3500.0f, 1e-2);

    auto& glide = knobFor ("glide").slider;
    glide.setValue (1.0, juce::sendNotificationSync);
    glide.mouseDoubleClick (mouseEvent (glide, {}, {10, 10}, {10, 10}, false, 2));
    EXPECT_EQ (glide.getTextFromValue (glide.getValue()), "OFF");
}

TEST_F (KnobText, KnobAndSelectorLayout)
{
    auto& cutoff = knobFor ("cutoff");
    // A knob at width 100 puts an 18-pixel label on top and gives the slider the rest.
    EXPECT_EQ (cutoff.label.getBounds(), juce::Rectangle<int> (0, 0, 100, 18));
    EXPECT_EQ (cutoff.slider.getBounds(), juce::Rectangle<int> (0, 18, 100, 133));
    EXPECT_EQ (cutoff.label.getText(), "CUTOFF");

    // At 10 pixels tall the label takes all of it and the slider's height is 0, not negative.
    cutoff.setSize (60, 10);
    EXPECT_EQ (cutoff.label.getHeight(), 10);
    EXPECT_EQ (cutoff.slider.getHeight(), 0);

    auto& usertype = selectorFor ("usertype");
    // A selector puts a 16-pixel label on top and starts the combo at 17, one pixel below.
    EXPECT_EQ (usertype.label.getBounds(), juce::Rectangle<int> (0, 0, 126, 16));
    EXPECT_EQ (usertype.combo.getBounds(), juce::Rectangle<int> (0, 17, 126, 29));
    EXPECT_EQ (usertype.label.getText(), "VPM TYPE");
    EXPECT_EQ (usertype.combo.getItemText (1), "SIN 2 FEEDBACK");

    // At 17 pixels tall nothing is left for the combo.
    usertype.setSize (126, 17);
    EXPECT_EQ (usertype.combo.getHeight(), 0);
}

TEST_F (KnobText, SelectorItemsFollowTheParameterValues)
{
    auto& oct1 = selectorFor ("oct1");
    // Combo texts follow the parameter value, and positive octaves carry a plus sign.
    setParameter ("oct1", -2.0f);
    EXPECT_EQ (oct1.combo.getText(), "-2");
    setParameter ("oct1", 1.0f);
    EXPECT_EQ (oct1.combo.getText(), "+1");

    setParameter ("lfodest", 1.0f);
    EXPECT_EQ (selectorFor ("lfodest").combo.getText(), "SHAPE");
    setParameter ("cycle", 3.0f);
    EXPECT_EQ (selectorFor ("cycle").combo.getText(), "1024 SAMPLES");
}

//==============================================================================
using LearnClick = EditorFixture;

TEST_F (LearnClick, RightOrCtrlClickOnAKnobCallsLearnAndNeverMovesIt)
{
    auto& slider = knobFor ("cutoff").slider;
    int learns = 0;
    slider.onLearn = [&] { ++learns; };
    const double before = slider.getValue();

    // A right press and a ctrl-left press each count as a learn click. Each press, drag and
    // release calls onLearn once and leaves the dial where it was.
    for (auto mods : {juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)})
    {
        slider.mouseDown (mouseEvent (slider, mods, {50, 60}, {50, 60}, false));
        slider.mouseDrag (mouseEvent (slider, mods, {50, 0}, {50, 60}, true));
        slider.mouseUp (mouseEvent (slider, mods, {50, 0}, {50, 60}, true));
    }

    EXPECT_EQ (learns, 2);
    EXPECT_DOUBLE_EQ (slider.getValue(), before);

    // Nor does a double right-click return it to its default.
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    slider.setValue (100.0, juce::sendNotificationSync);
    slider.mouseDoubleClick (mouseEvent (slider, right, {50, 60}, {50, 60}, false, 2));
    EXPECT_NEAR (slider.getValue(), 100.0, 0.01);
    slider.setValue (before, juce::sendNotificationSync);

    // A plain left drag still turns the dial.
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // The same upward drag with the plain left button raises the value and calls learn no more.
    slider.mouseDown (mouseEvent (slider, left, {50, 60}, {50, 60}, false));
    slider.mouseDrag (mouseEvent (slider, left, {50, 0}, {50, 60}, true));
    slider.mouseUp (mouseEvent (slider, left, {50, 0}, {50, 60}, true));
    EXPECT_EQ (learns, 2);
    EXPECT_GT (slider.getValue(), before);
}

TEST_F (LearnClick, RightClickOnASelectorCallsLearnAndOpensNoList)
{
    auto& combo = selectorFor ("wave1").combo;
    int learns = 0;
    combo.onLearn = [&] { ++learns; };
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // A right press, drag and release on a combo calls learn, shows no list and keeps the selected
    // id 1.
    combo.mouseDown (mouseEvent (combo, right, {10, 10}, {10, 10}, false));
    combo.mouseDrag (mouseEvent (combo, right, {40, 10}, {10, 10}, true));
    combo.mouseUp (mouseEvent (combo, right, {40, 10}, {10, 10}, true));

    EXPECT_EQ (learns, 1);
    EXPECT_FALSE (combo.isPopupActive());
    EXPECT_EQ (combo.getSelectedId(), 1);
}

TEST_F (LearnClick, RightClickOnAToggleCallsLearnAndNeverToggles)
{
    auto& toggle = editor->delayToggle;
    int learns = 0;
    toggle.onLearn = [&] { ++learns; };
    const bool before = toggle.getToggleState();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    toggle.mouseDown (mouseEvent (toggle, right, {10, 10}, {10, 10}, false));
    toggle.mouseDrag (mouseEvent (toggle, right, {12, 10}, {10, 10}, true));
    toggle.mouseUp (mouseEvent (toggle, right, {12, 10}, {10, 10}, true));

    EXPECT_EQ (learns, 1);
    EXPECT_EQ (toggle.getToggleState(), before);
    // The delayenabled parameter still matches the toggle's unchanged state.
    EXPECT_EQ (rawValue ("delayenabled") > 0.5f, before);
}

TEST_F (LearnClick, WithoutALearnCallbackALearnClickDoesNothing)
{
    // Controls made on their own have no onLearn, so a right click neither toggles nor moves them.
    LearnToggle toggle ("LOOP");
    LearnSlider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    toggle.mouseDown (mouseEvent (toggle, right, {1, 1}, {1, 1}, false));
    toggle.mouseUp (mouseEvent (toggle, right, {1, 1}, {1, 1}, false));
    slider.mouseDown (mouseEvent (slider, right, {1, 1}, {1, 1}, false));
    slider.mouseUp (mouseEvent (slider, right, {1, 1}, {1, 1}, false));

    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
}
