/*
 * Shared gtest support for the editor tests. EditorFixture owns a Processor and an Editor built on
 * it, finds controls by component ID, and sets or reads parameters in plain units. The header also
 * supplies a synthetic mouse event and a per-channel colour comparison used by EXPECT_COLOUR_NEAR.
 * SetUp opens the editor and TearDown closes it; a test may call openEditor again to rebuild the
 * editor from the processor's current state.
 */
#pragma once

#include "editor/Editor.h"
#include "engine/Processor.h"

#include <gtest/gtest.h>
#include <memory>

// A processor with an editor built on it, deleted the way a host wrapper deletes it.
class EditorFixture : public testing::Test
{
protected:
    void SetUp() override { openEditor(); }
    void TearDown() override { closeEditor(); }

    void openEditor()
    {
        // Closing first lets a test rebuild the editor from its current state, and the old editor
        // is always announced to the processor before it goes.
        closeEditor();
        editor = std::make_unique<Editor> (processor);
    }

    void closeEditor()
    {
        // The null check makes a second close do nothing, for example TearDown after a test has
        // already closed the editor.
        if (editor == nullptr)
            return;
        // The processor is told before the editor is destroyed, while the pointer is still valid.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    Knob& knobFor (const juce::String& id)
    {
        for (auto* knob : editor->knobs)
            if (knob->slider.getComponentID() == id)
                return *knob;
        // The failure is recorded, but the caller still needs a reference, so the first knob is
        // returned and the test goes on.
        ADD_FAILURE() << "no knob for " << id;
        return *editor->knobs.getFirst();
    }

    Selector& selectorFor (const juce::String& id)
    {
        for (auto* selector : editor->selectors)
            if (selector->combo.getComponentID() == id)
                return *selector;
        ADD_FAILURE() << "no selector for " << id;
        return *editor->selectors.getFirst();
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // value is in the parameter's plain units and is mapped into 0 to 1 first, because
        // setValueNotifyingHost takes only normalised values.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the processor's atomic plain value rather than a control's value, so it shows what the
    // parameter itself holds.
    float rawValue (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    Processor processor;
    std::unique_ptr<Editor> editor;
};

// A synthetic mouse event from the main mouse source, for driving controls without a display.
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::ModifierKeys mods, juce::Point<float> position,
                                    juce::Point<float> downPosition, bool dragged, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    // The event and its originator are both target, and the down time equals the event time, so
    // the gesture reads as starting now.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target, now,
                             downPosition, now, clicks, dragged);
}

// True when two colours differ by at most tolerance in every channel.
inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // Alpha is not compared, so a colour that differs only in opacity still counts as near.
    return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance &&
           std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance &&
           std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance;
}

inline std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

// Both arguments are evaluated twice, once for the check and once for the message, so they should
// have no side effects.
#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                                                                    \
    EXPECT_TRUE (near ((actual), (expected), (tolerance))) << "actual " << describe (actual) << ", expected " << describe (expected)
