/*
 * Draws the editor's controls with fixed sizes and colours. The constructor sets the colour IDs
 * that the inherited V4 drawing still reads for slider text boxes, combo text, popup menus and
 * button text. The overrides then paint a gradient button face, a slide switch for each toggle, a
 * light combo face with an arrow, and a rotary dial made of a track arc, a value arc, a knurled
 * body and a pointer. The combo text placement depends on where drawComboBox puts its arrow, and
 * the dial's value arc and pointer share one computed angle.
 */
#include "editor/MetalLook.h"

#include "editor/JuceCompat.h"

#include <cmath>

namespace
{
// The point at angle (radians, clockwise from twelve o'clock) and distance from a centre.
juce::Point<float> polar (float cx, float cy, float angle, float distance)
{
    // Screen y grows downward, so angle 0 gives (cx, cy - distance), straight up, and pi/2 gives
    // (cx + distance, cy).
    return {cx + distance * std::sin (angle), cy - distance * std::cos (angle)};
}
} // namespace

MetalLook::MetalLook()
{
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFF09172B));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xFF152033));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF101C30));
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF2357A0));
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::ToggleButton::textColourId, juce::Colours::white);
}

MetalLook::~MetalLook() = default;

void MetalLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool shouldDrawButtonAsHighlighted,
                                      bool shouldDrawButtonAsDown)
{
    // The pressed state wins over the hover state; the backgroundColour argument is ignored, so a
    // button's own colour IDs never tint its face.
    const auto top = shouldDrawButtonAsDown          ? juce::Colour (0xFF101823)
                     : shouldDrawButtonAsHighlighted ? juce::Colour (0xFF39485B)
                                                     : juce::Colour (0xFF2A3544);

    const auto bounds = button.getLocalBounds().toFloat();
    // The half-pixel inset keeps the 0.8-wide outline inside the bounds, and jmax stops a button
    // under one pixel wide or tall from getting a negative size.
    const juce::Rectangle<float> panel (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                        juce::jmax (bounds.getHeight() - 1.0f, 0.0f));

    // The state colour sits only at the top and blends into one fixed colour at the bottom edge.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, juce::Colour (0xFF111B29), 0.0f, bounds.getHeight(), false));
    g.fillRoundedRectangle (panel, 3.0f);

    g.setColour (juce::Colour (0xFF718198));
    g.drawRoundedRectangle (panel, 3.0f, 0.8f);
}

juce::Font MetalLook::getTextButtonFont (juce::TextButton&, int)
{
    return tavu::font (11.5f, true);
}

// Draws a 40 x 20 track, 3 px from the left and centred vertically, and ignores the hover and
// pressed flags. The 17 x 16 thumb sits at tx + 2 when off and tx + 21 when on; 21 + 17 = 38
// leaves a 2 px gap on the right to match the left.
void MetalLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const float tx = bounds.getX() + 3.0f;
    const float ty = bounds.getY() + bounds.getHeight() / 2.0f - 10.0f;

    g.setColour (juce::Colour (0xFF060E18));
    g.fillRoundedRectangle (tx, ty, 40.0f, 20.0f, 4.0f);

    const float thumbX = button.getToggleState() ? tx + 21.0f : tx + 2.0f;
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xFFF4F6F9), 0.0f, ty + 2.0f, juce::Colour (0xFF7C8795), 0.0f, ty + 18.0f, false));
    g.fillRoundedRectangle (thumbX, ty + 2.0f, 17.0f, 16.0f, 2.0f);

    g.setColour (juce::Colour (0xFFC7D6E8));
    g.setFont (tavu::font (11.0f, true));
    // The text starts at x = 47, just past the track's right edge at 3 + 40 = 43.
    g.drawText (button.getButtonText(), juce::Rectangle<int> (47, 0, button.getWidth() - 47, button.getHeight()),
                juce::Justification::centredLeft, true);
}

// Ignores the pressed flag and the arrow-button rectangle it is given; the face fills the whole
// box, with the arrow at a fixed distance from the right edge.
void MetalLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFE5E8EC), 0.0f, 0.0f, juce::Colour (0xFF868F9B), 0.0f, h, false));
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 2.0f);

    g.setColour (juce::Colour (0xFFF7F8FA));
    g.drawLine (2.0f, 2.0f, w - 2.0f, 2.0f, 1.0f);

    juce::Path arrow;
    // The arrow is 10 px wide, between 17 and 7 px from the right, and spans 43% to 65% of the
    // height; for h = 24 that is 10.32 to 15.6.
    arrow.addTriangle (w - 17.0f, 0.43f * h, w - 7.0f, 0.43f * h, w - 12.0f, 0.65f * h);
    g.setColour (juce::Colour (0xFF172234));
    g.fillPath (arrow);
}

juce::Font MetalLook::getComboBoxFont (juce::ComboBox&)
{
    return tavu::font (11.5f, true);
}

void MetalLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label spans x = 6 to width - 20, so its text is clipped before the arrow, which starts
    // at width - 17.
    label.setBounds (6, 0, box.getWidth() - 26, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

void MetalLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                  float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // The dial diameter is the shorter side minus 16, which leaves room for the value arc at
    // radius r + 5. For example, 80 x 100 gives size 64 and r 32, centred at x + 40, and the arc
    // reaches within 3 px of the left edge.
    const float size = (float) juce::jmin (width, height) - 16.0f;
    const float left = (float) x + ((float) width - size) / 2.0f;
    const float top = (float) y + ((float) height - size) / 2.0f;
    const float r = size / 2.0f;
    const float cx = left + r;
    const float cy = top + r;

    // The shadow is drawn before the size check, so a dial of size -6 to 0 still leaves a small
    // blob; the blob is 6 larger, 2 left and 1 down.
    const float shadow = juce::jmax (size + 6.0f, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (left - 2.0f, top + 1.0f, shadow, shadow);

    // A dial with no room left (a knob squeezed to its label) draws nothing more.
    if (size <= 0.0f)
        return;

    const juce::PathStrokeType arcStroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path track;
    track.addCentredArc (cx, cy, r + 5.0f, r + 5.0f, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colour (0xFF07101B));
    g.strokePath (track, arcStroke);

    // Both arcs and the pointer use this angle. With a start of -2.5 and an end of 2.5 radians, a
    // position of 0.5 gives 0, which points straight up.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    juce::Path value;
    // At position 0 the value arc starts and ends at the same angle, so only the dark track shows.
    value.addCentredArc (cx, cy, r + 5.0f, r + 5.0f, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (juce::Colour (0xFF9BB9DA));
    g.strokePath (value, arcStroke);

    juce::ColourGradient body (juce::Colour (0xFF555B63), left, top, juce::Colour (0xFF080B0F), left + size, top + size, false);
    body.addColour (0.35, juce::Colour (0xFF171C24));
    body.addColour (0.65, juce::Colour (0xFF292E35));
    g.setGradientFill (body);
    g.fillEllipse (left, top, size, size);

    g.setColour (juce::Colour (0xFF666E77));
    g.drawEllipse (left, top, size, size, 1.0f);

    // The cap is inset 4 px on each side; jmax stops dials under 8 px from getting a negative cap.
    const float cap = juce::jmax (size - 8.0f, 0.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF30343A), left + 4.0f, top + 4.0f, juce::Colour (0xFF090C11), left + 4.0f,
                                             top + 4.0f + cap, false));
    g.fillEllipse (left + 4.0f, top + 4.0f, cap, cap);
    g.setColour (juce::Colour (0xFF080A0E));
    g.drawEllipse (left + 4.0f, top + 4.0f, cap, cap, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // 32 faint knurl ticks, evenly spaced from r - 1 to r - 4 inside the rim; they do not move
    // with the value.
    for (int i = 0; i < 32; ++i)
    {
        const float theta = (float) i * juce::MathConstants<float>::twoPi / 32.0f;
        g.drawLine (juce::Line<float> (polar (cx, cy, theta, r - 1.0f), polar (cx, cy, theta, r - 4.0f)), 0.8f);
    }

    g.setColour (juce::Colour (0xFFE4E8ED));
    // The pointer runs from 28% to 78% of the radius along the same angle where the value arc
    // ends.
    g.drawLine (juce::Line<float> (polar (cx, cy, angle, 0.28f * r), polar (cx, cy, angle, 0.78f * r)), 2.5f);
}
