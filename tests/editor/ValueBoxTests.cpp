/*
 * Checks that each listed knob's value box paints as one opaque fill colour with no outline, in
 * both themes, and that a knob added to a window later takes that window's look-and-feel. The
 * fixture sets the theme on the processor state, opens the editor, snapshots it at scale 1, and
 * maps each box's bounds into editor coordinates so pixel probes hit the snapshot.
 */
#include "EditorTestSupport.h"

#include <map>

namespace
{
// The expected box colour; probes allow a difference of 1 per channel.
const juce::Colour boxFill (0xFF09172B);

// Takes the slider's first Label child as its value box; nullptr when there is none, so callers
// check.
juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}

// Knobs whose value box has panel on both sides (the mixer's boxes touch each other).
const char* const knobIds[] = {"tune1", "detune", "cutoff", "attack", "lforate", "drift", "root", "samplestart", "delay"};
} // namespace

class ValueBoxColours : public EditorFixture
{
protected:
    // The whole editor at scale 1, so canvas units are pixels.
    juce::Image paintEditor (bool graphite)
    {
        // Set before openEditor, so the editor is built in the requested theme.
        processor.apvts.state.setProperty ("uiGraphite", graphite, nullptr);
        openEditor();
        editor->setSize (Editor::canvasWidth, Editor::canvasHeight);
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    juce::Rectangle<int> boxBounds (const juce::String& id)
    {
        auto* box = valueBoxOf (knobFor (id).slider);
        if (box == nullptr)
        {
            // ADD_FAILURE lets the test go on; the empty rectangle then fails the height check of
            // 17 for this id.
            ADD_FAILURE() << id << " has no value box";
            return {};
        }
        return editor->getLocalArea (box, box->getLocalBounds());
    }
};

TEST_F (ValueBoxColours, BoxesAreFilledNavyWithoutAnOutlineInBothThemes)
{
    // One snapshot per theme, kept so the second loop can compare the same pixel across themes.
    std::map<bool, juce::Image> images;
    std::map<juce::String, juce::Rectangle<int>> boxes;

    for (const bool graphite : {false, true})
    {
        images[graphite] = paintEditor (graphite);
        const auto& image = images[graphite];

        for (const char* id : knobIds)
        {
            const auto box = boxBounds (id);
            ASSERT_EQ (box.getHeight(), 17) << id;
            // The second pass overwrites the first, so the later comparison uses the bounds
            // measured in graphite.
            boxes[id] = box;

            // getRight and getBottom are one past the box, hence the minus one: a box at y 100
            // with height 17 gives top 100 and bottom 116.
            const int left = box.getX(), right = box.getRight() - 1, top = box.getY(), bottom = box.getBottom() - 1;
            const int middle = box.getCentreY();
            const std::pair<const char*, juce::Point<int>> probes[] = {
                {"top-left corner", {left, top}},
                {"top-right corner", {right, top}},
                {"bottom-left corner", {left, bottom}},
                {"bottom-right corner", {right, bottom}},
                {"left edge", {left, middle}},
                {"right edge", {right, middle}},
                {"inside, left of the text", {left + 3, middle}},
                {"inside, right of the text", {right - 3, middle}},
            };
            for (const auto& [where, p] : probes)
            {
                SCOPED_TRACE (std::string (id) + " " + where + (graphite ? " (graphite)" : " (royal blue)"));
                const auto pixel = image.getPixelAt (p.x, p.y);
                EXPECT_EQ (pixel.getAlpha(), 255);
                EXPECT_COLOUR_NEAR (pixel, boxFill, 1);
            }
        }
    }

    // The box is opaque, so not one of its pixels changes with the theme, while the
    // panel right beside it does.
    for (const auto& [id, box] : boxes)
    {
        // Counts every pixel inside the box that differs between the two theme snapshots.
        int differing = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                differing += images[false].getPixelAt (x, y) != images[true].getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << id;

        // Three pixels left of the box lies on the panel, which must differ between themes.
        const int outside = box.getX() - 3, middle = box.getCentreY();
        EXPECT_NE (images[false].getPixelAt (outside, middle), images[true].getPixelAt (outside, middle)) << id;
    }
}

// A knob made and filled in before it has a parent, as the editor makes them, takes
// its box colours from the look-and-feel of the window it is put in.
TEST_F (ValueBoxColours, AKnobAddedLaterTakesTheWindowsLook)
{
    juce::Component window;
    // The window gets the editor's look-and-feel before the knob is added, so the knob can only
    // inherit it.
    window.setLookAndFeel (&editor->look);
    window.setSize (100, 120);

    Knob knob (processor, "cutoff", "CUTOFF");
    window.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 100, 120);

    auto* box = valueBoxOf (knob.slider);
    ASSERT_NE (box, nullptr);
    const auto bounds = window.getLocalArea (box, box->getLocalBounds());
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    EXPECT_COLOUR_NEAR (image.getPixelAt (bounds.getX(), bounds.getCentreY()), boxFill, 1);
    EXPECT_COLOUR_NEAR (image.getPixelAt (bounds.getX() + 3, bounds.getCentreY()), boxFill, 1);
    EXPECT_EQ (image.getPixelAt (bounds.getX() + 3, bounds.getCentreY()).getAlpha(), 255);

    // Detaches the knob and the look-and-feel from the window before the locals are destroyed.
    window.removeChildComponent (&knob);
    window.setLookAndFeel (nullptr);
}
