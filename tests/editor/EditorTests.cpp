/*
 * Checks the editor that EditorFixture builds against the processor's parameters and a fixed
 * layout. It covers which controls bind which IDs and in what order, and two-way following between
 * controls and parameters. It also checks value boxes, button texts, where every canvas child
 * sits, section titles, and how the window scales the 1280 x 860 canvas. The last tests cover how
 * the panel theme is read from and written to the state property uiGraphite. Each test starts with
 * a fresh editor from SetUp; the theme tests call openEditor again after changing the state,
 * because an open editor does not pick up a later change to that property.
 */
#include "EditorTestSupport.h"

#include <algorithm>
#include <map>

namespace
{
// These are the 53 parameter IDs in the order the editor must bind them, covering 39 knobs, 11
// selectors and the three toggles loop, chorusenabled and delayenabled.
const juce::StringArray creationOrder{
    "wave1",       "oct1",      "tune1",       "shape1",        "wave2",        "oct2",       "tune2",   "shape2",    "detune",
    "userengine",  "usertype",  "usershape",   "usertune",      "scan",         "osc1",       "osc2",    "userlevel", "cutoff",
    "resonance",   "egfilter",  "keytrack",    "attack",        "decay",        "sustain",    "release", "mattack",   "mdecay",
    "msustain",    "mrelease",  "egpitch",     "lforate",       "lfoamount",    "lfodest",    "lfowave", "mode",      "drift",
    "depth",       "glide",     "wheelcutoff", "chorusenabled", "delayenabled", "importmode", "cycle",   "root",      "loop",
    "samplestart", "loopstart", "loopend",     "chorus",        "time",         "feedback",   "delay",   "master"};

juce::String idOf (juce::AudioProcessorParameter* parameter)
{
    auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
    // A parameter without an ID yields an empty string, which matches no bound ID, so the count
    // check below fails for it.
    return withId != nullptr ? withId->getParameterID() : juce::String();
}
} // namespace

using EditorWindow = EditorFixture;

TEST_F (EditorWindow, BindsEveryParameterExactlyOnceInCreationOrder)
{
    EXPECT_EQ (editor->knobs.size(), 39);
    EXPECT_EQ (editor->selectors.size(), 11);
    // Equal sizes, together with a count of one for each ID, mean every parameter is bound and
    // nothing else is.
    EXPECT_EQ (editor->boundParameterIds.size(), processor.getParameters().size());
    EXPECT_EQ (editor->boundParameterIds, creationOrder);

    for (auto* parameter : processor.getParameters())
    {
        const auto id = idOf (parameter);
        EXPECT_EQ (std::count (editor->boundParameterIds.begin(), editor->boundParameterIds.end(), id), 1) << id;
    }

    // The controls themselves carry the same IDs, each once.
    std::map<juce::String, int> controls;
    for (auto* knob : editor->knobs)
        ++controls[knob->slider.getComponentID()];
    for (auto* selector : editor->selectors)
        ++controls[selector->combo.getComponentID()];
    // The three toggles are neither knobs nor selectors, so their IDs are added by hand; a
    // duplicated or missing control ID shows up as a count other than 1 or a map size other than
    // 53.
    ++controls["loop"];
    ++controls["chorusenabled"];
    ++controls["delayenabled"];

    EXPECT_EQ ((int) controls.size(), 53);
    for (const auto& id : creationOrder)
        EXPECT_EQ (controls[id], 1) << id;
}

TEST_F (EditorWindow, EveryControlFollowsItsParameter)
{
    for (auto* knob : editor->knobs)
    {
        const auto id = knob->slider.getComponentID();
        auto* parameter = processor.apvts.getParameter (id);
        // The parameter is set to 0.25 normalised, and the tolerance is a thousandth of its range,
        // so a range of 0 to 10 allows 0.01.
        parameter->setValueNotifyingHost (0.25f);
        EXPECT_NEAR (knob->slider.getValue(), parameter->convertFrom0to1 (0.25f),
                     1e-3 * (parameter->getNormalisableRange().end - parameter->getNormalisableRange().start))
            << id;
    }

    for (auto* selector : editor->selectors)
    {
        const auto id = selector->combo.getComponentID();
        auto* parameter = processor.apvts.getParameter (id);
        // Combo box item IDs start at 1, so step 0 is ID 1 and the last step, numSteps - 1, is ID
        // numSteps.
        const int last = parameter->getNumSteps() - 1;
        EXPECT_EQ (selector->combo.getNumItems(), parameter->getNumSteps()) << id;
        parameter->setValueNotifyingHost (1.0f);
        EXPECT_EQ (selector->combo.getSelectedId(), last + 1) << id;
        parameter->setValueNotifyingHost (0.0f);
        EXPECT_EQ (selector->combo.getSelectedId(), 1) << id;
    }

    const std::pair<LearnToggle*, const char*> toggles[] = {
        {&editor->loopToggle, "loop"}, {&editor->symphonicToggle, "chorusenabled"}, {&editor->delayToggle, "delayenabled"}};
    for (const auto& [toggle, id] : toggles)
    {
        // setParameter takes plain values, so 1 and 0 switch each toggle on and off.
        setParameter (id, 1.0f);
        EXPECT_TRUE (toggle->getToggleState()) << id;
        setParameter (id, 0.0f);
        EXPECT_FALSE (toggle->getToggleState()) << id;
    }

    // And the other way round: moving a control moves its parameter.
    selectorFor ("oct1").combo.setSelectedId (5, juce::sendNotificationSync);
    // sendNotificationSync makes the combo update the parameter before this line reads it.
    EXPECT_EQ (rawValue ("oct1"), 2.0f);
    editor->delayToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rawValue ("delayenabled"), 1.0f);
}

TEST_F (EditorWindow, OnlyTheMasterKnobHasNoValueBox)
{
    for (auto* knob : editor->knobs)
    {
        if (knob->slider.getComponentID() == "master")
        {
            EXPECT_EQ (knob->slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        }
        else
        {
            EXPECT_EQ (knob->slider.getTextBoxPosition(), juce::Slider::TextBoxBelow) << knob->slider.getComponentID();
            EXPECT_TRUE (knob->slider.isTextBoxEditable()) << knob->slider.getComponentID();
        }
    }
}

TEST_F (EditorWindow, ButtonTextsAndTooltips)
{
    EXPECT_EQ (editor->importPrologueButton.getButtonText(), "IMPORT PROLOGUE");
    EXPECT_EQ (editor->loadPatchesButton.getButtonText(), "Load patches");
    EXPECT_EQ (editor->importWavButton.getButtonText(), "IMPORT WAV");
    EXPECT_EQ (editor->reportButton.getButtonText(), "REPORT");
    EXPECT_EQ (editor->previousButton.getButtonText(), "<");
    EXPECT_EQ (editor->nextButton.getButtonText(), ">");
    EXPECT_EQ (editor->importPrologueButton.getTooltip(), "Import Korg Prologue programs (.prlgprog) or libraries (.prlglib)");
    EXPECT_EQ (editor->loadPatchesButton.getTooltip(), "Load TAVU DUVE patches, a patch folder, or a .tavubank bank");
    EXPECT_TRUE (editor->importWavButton.getTooltip().isEmpty());
    EXPECT_TRUE (editor->reportButton.getTooltip().isEmpty());
    EXPECT_TRUE (editor->panelButton.getTooltip().isEmpty());
}

TEST_F (EditorWindow, ControlsSitInsideTheirPanelsAndNeverOverlap)
{
    std::vector<juce::Rectangle<int>> panels;
    for (const auto& s : editor->sections)
        panels.emplace_back (s.x, s.y, s.w, s.h);
    // There are eleven panels, one for each section listed in SectionsInCreationOrder.
    ASSERT_EQ (panels.size(), 11u);

    // The header covers canvas rows 0 to 91 and the footer rows 784 to 859, which is the last row
    // of the 860-high canvas.
    const juce::Rectangle<int> header (0, 0, Editor::canvasWidth, 92);
    const juce::Rectangle<int> footer (0, 784, Editor::canvasWidth, 76);

    auto* canvas = &editor->canvas;
    for (int i = 0; i < canvas->getNumChildComponents(); ++i)
    {
        auto* child = canvas->getChildComponent (i);
        const auto bounds = child->getBounds();
        EXPECT_FALSE (bounds.isEmpty());

        // contains requires the whole child rectangle inside a panel; touching one is not enough.
        const bool inPanel = std::any_of (panels.begin(), panels.end(), [&] (auto& p) { return p.contains (bounds); });
        EXPECT_TRUE (inPanel || header.contains (bounds) || footer.contains (bounds))
            << child->getComponentID() << " " << bounds.toString();

        // Each pair of children is compared once, since the inner loop starts after the outer
        // index.
        for (int j = i + 1; j < canvas->getNumChildComponents(); ++j)
            EXPECT_FALSE (bounds.intersects (canvas->getChildComponent (j)->getBounds()))
                << bounds.toString() << " overlaps " << canvas->getChildComponent (j)->getBounds().toString();
    }

    // 39 knobs, 11 selectors and 3 toggles make the first 53 children, and the remainder are
    // further fixed parts such as the wave display.
    EXPECT_EQ (canvas->getNumChildComponents(), 39 + 11 + 3 + 8 + 3 + 1);
    EXPECT_EQ (knobFor ("master").getBounds(), juce::Rectangle<int> (1150, 1, 106, 91));
    EXPECT_EQ (editor->waveDisplay.getBounds(), juce::Rectangle<int> (450, 638, 202, 110));
}

TEST_F (EditorWindow, SectionsInCreationOrder)
{
    const char* titles[] = {"VCO 1",  "VCO 2", "USER OSC",   "MIXER",    "FILTER", "AMP EG",
                            "MOD EG", "LFO",   "VOICE MODE", "USER WAV", "EFFECTS"};
    ASSERT_EQ (editor->sections.size(), 11u);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ (editor->sections[i].title, titles[i]);
    EXPECT_TRUE (editor->sections[3].subtitle.isEmpty());
    EXPECT_TRUE (editor->sections[10].subtitle.isEmpty());
    EXPECT_EQ (editor->sections[4].subtitle, "12 dB LOW PASS");
}

TEST_F (EditorWindow, ScalesTheCanvasWithAFixedAspectRatio)
{
    auto scale = [this]
    {
        const auto t = editor->canvas.getTransform();
        return std::make_pair (t.mat00, t.mat11);
    };

    // The default size is the canvas at 0.9: 1280 x 0.9 = 1152 and 860 x 0.9 = 774.
    EXPECT_EQ (editor->getWidth(), 1152);
    EXPECT_EQ (editor->getHeight(), 774);
    EXPECT_FLOAT_EQ (scale().first, 0.9f);
    EXPECT_FLOAT_EQ (scale().second, 0.9f);

    editor->setBoundsConstrained ({0, 0, 2400, 1600});
    // A 2400 x 1600 request ends at 1600 x 1075, which is the canvas at 1.25 with its aspect ratio
    // kept.
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (editor->getHeight(), 1075);
    EXPECT_FLOAT_EQ (scale().first, 1.25f);
    EXPECT_FLOAT_EQ (scale().second, 1.25f);

    editor->setBoundsConstrained ({0, 0, 300, 200});
    // A 300 x 200 request grows to 960 x 645, which is the canvas at 0.75.
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (editor->getHeight(), 645);
    EXPECT_FLOAT_EQ (scale().first, 0.75f);
    EXPECT_FLOAT_EQ (scale().second, 0.75f);

    // The canvas itself never moves or changes size.
    EXPECT_EQ (editor->canvas.getBounds(), juce::Rectangle<int> (0, 0, 1280, 860));
    // Only the canvas's transform changes, so its children keep canvas coordinates, such as the
    // cutoff knob's.
    EXPECT_EQ (knobFor ("cutoff").getBounds(), juce::Rectangle<int> (925, 153, 100, 151));
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorWindow, ThemeComesFromTheStateAndThePanelButtonSwitchesIt)
{
    EXPECT_FALSE (editor->graphite);
    EXPECT_EQ (editor->panelButton.getButtonText(), "PANEL : ROYAL BLUE");
    // With no property present the editor starts in royal blue and writes nothing until the button
    // is clicked.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("uiGraphite"));

    // onClick runs the button's handler directly, with no mouse involved.
    editor->panelButton.onClick();
    EXPECT_TRUE (editor->graphite);
    EXPECT_EQ (editor->panelButton.getButtonText(), "PANEL : GRAPHITE");
    EXPECT_TRUE ((bool) processor.apvts.state.getProperty ("uiGraphite"));

    editor->panelButton.onClick();
    EXPECT_FALSE (editor->graphite);
    EXPECT_EQ (editor->panelButton.getButtonText(), "PANEL : ROYAL BLUE");
    // Switching back stores false rather than removing the property.
    ASSERT_TRUE (processor.apvts.state.hasProperty ("uiGraphite"));
    EXPECT_FALSE ((bool) processor.apvts.state.getProperty ("uiGraphite"));
}

TEST_F (EditorWindow, ANewEditorReadsTheThemeIncludingTextFromARestoredState)
{
    // The editor must read the strings "1" and "0" the same way as the bools true and false.
    const std::pair<juce::var, bool> cases[] = {{true, true}, {false, false}, {"1", true}, {"0", false}};
    for (const auto& [stored, expected] : cases)
    {
        processor.apvts.state.setProperty ("uiGraphite", stored, nullptr);
        // Each case builds a new editor, so the property is read fresh every time.
        openEditor();
        EXPECT_EQ (editor->graphite, expected) << stored.toString();
        EXPECT_EQ (editor->panelButton.getButtonText(), expected ? "PANEL : GRAPHITE" : "PANEL : ROYAL BLUE");
    }
}

TEST_F (EditorWindow, AnOpenEditorKeepsItsThemeWhenTheStateChanges)
{
    // Setting the property on an already open editor must leave it in royal blue.
    processor.apvts.state.setProperty ("uiGraphite", true, nullptr);
    EXPECT_FALSE (editor->graphite);
}
