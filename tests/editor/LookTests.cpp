/*
 * Draws MetalLook's toggle, button, rotary knob and combo box into blank off-screen ARGB images
 * and checks colours at chosen pixels, so no window or display is needed. Each helper builds a
 * fresh component of a fixed size, draws it once with the fixture's look and returns the image.
 */
#include "EditorTestSupport.h"

namespace
{
juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

// Every pixel is compared exactly, with no tolerance, and b must be at least as large as a.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// 1.2 pi is 216 degrees and 2.8 pi is 504, which is 144 after a full turn, so the knob sweeps 288
// degrees through the top.
constexpr float startAngle = 1.2f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.8f * juce::MathConstants<float>::pi;
} // namespace

class MetalLookTest : public testing::Test
{
protected:
    juce::Image drawToggle (bool on, bool highlighted, bool down)
    {
        juce::ToggleButton toggle ("SYMPH ON");
        toggle.setSize (150, 25);
        toggle.setToggleState (on, juce::dontSendNotification);
        // The image starts cleared to transparent, so only what the look draws shows.
        auto image = blankImage (150, 25);
        juce::Graphics g (image);
        look.drawToggleButton (g, toggle, highlighted, down);
        return image;
    }

    juce::Image drawButton (bool highlighted, bool down)
    {
        juce::TextButton button ("REPORT");
        button.setSize (100, 30);
        auto image = blankImage (100, 30);
        juce::Graphics g (image);
        // Red is passed as the button colour, but the expected colours below show the look draws
        // its own fill instead.
        look.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        return image;
    }

    juce::Image drawKnob (float position)
    {
        juce::Slider slider;
        auto image = blankImage (100, 60);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, 100, 60, position, startAngle, endAngle, slider);
        return image;
    }

    MetalLook look;
};

TEST_F (MetalLookTest, SetsThePanelColours)
{
    const std::pair<int, juce::uint32> colours[] = {
        {juce::Slider::textBoxTextColourId, 0xFFFFFFFF},
        {juce::Slider::textBoxBackgroundColourId, 0xFF09172B},
        {juce::Slider::textBoxOutlineColourId, 0x00000000},
        {juce::ComboBox::textColourId, 0xFF152033},
        {juce::PopupMenu::backgroundColourId, 0xFF101C30},
        {juce::PopupMenu::textColourId, 0xFFFFFFFF},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xFF2357A0},
        {juce::TextButton::textColourOffId, 0xFFFFFFFF},
        {juce::ToggleButton::textColourId, 0xFFFFFFFF},
    };
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST_F (MetalLookTest, FontsAreBoldAtElevenAndAHalf)
{
    juce::TextButton button;
    juce::ComboBox box;
    // The button height passed in does not change the font.
    for (int height : {10, 28, 60})
    {
        EXPECT_FLOAT_EQ (look.getTextButtonFont (button, height).getHeight(), 11.5f);
        EXPECT_TRUE (look.getTextButtonFont (button, height).isBold());
    }
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 11.5f);
    EXPECT_TRUE (look.getComboBoxFont (box).isBold());
}

TEST_F (MetalLookTest, SwitchThumbMovesWithTheStateOnly)
{
    const juce::Colour track (0xFF060E18);
    // The expected colour at the thumb's centre is halfway between these two.
    const auto thumbMiddle = juce::Colour (0xFFF4F6F9).interpolatedWith (juce::Colour (0xFF7C8795), 0.5f);

    const auto on = drawToggle (true, false, false);
    // On puts the thumb at x 32 and off puts it at x 12; the other sampled points must show bare
    // track.
    EXPECT_COLOUR_NEAR (on.getPixelAt (32, 12), thumbMiddle, 6);
    EXPECT_COLOUR_NEAR (on.getPixelAt (12, 12), track, 2);
    EXPECT_COLOUR_NEAR (on.getPixelAt (42, 12), track, 2); // two units of track right of the thumb

    const auto off = drawToggle (false, false, false);
    EXPECT_COLOUR_NEAR (off.getPixelAt (12, 12), thumbMiddle, 6);
    EXPECT_COLOUR_NEAR (off.getPixelAt (32, 12), track, 2);
    EXPECT_COLOUR_NEAR (off.getPixelAt (3, 12), track, 2); // and left of it

    // The hover and pressed flags change nothing, so the image depends on the toggle state alone.
    EXPECT_TRUE (sameImage (on, drawToggle (true, true, true)));
    EXPECT_TRUE (sameImage (off, drawToggle (false, true, false)));
}

TEST_F (MetalLookTest, PressedWinsOverHoverAndTheButtonColourIsIgnored)
{
    const auto pressed = drawButton (false, true);
    // Pressed with or without hover draws the same image.
    EXPECT_TRUE (sameImage (pressed, drawButton (true, true)));
    EXPECT_COLOUR_NEAR (pressed.getPixelAt (50, 2), juce::Colour (0xFF101823), 4);
    EXPECT_COLOUR_NEAR (drawButton (true, false).getPixelAt (50, 2), juce::Colour (0xFF39485B), 4);
    EXPECT_COLOUR_NEAR (drawButton (false, false).getPixelAt (50, 2), juce::Colour (0xFF2A3544), 4);
    // Row 28 is near the bottom of the 30-high button and must be darker than row 2 at the top.
    EXPECT_COLOUR_NEAR (drawButton (false, false).getPixelAt (50, 28), juce::Colour (0xFF111B29), 4);
}

TEST_F (MetalLookTest, KnobPointerAndValueArcFollowThePosition)
{
    // A 100 x 60 area: dial 44 wide at (28, 8), centre (50, 30); the track arc runs at radius 27.
    const auto zero = drawKnob (0.0f);
    const auto full = drawKnob (1.0f);

    auto brightness = [] (juce::Colour c) { return c.getPerceivedBrightness(); };
    // Pixel (43, 39) lies below and left of the centre (50, 30), and pixel (56, 39) lies below and
    // right of it.
    EXPECT_GT (brightness (zero.getPixelAt (43, 39)), 0.7f); // pointer at 216 degrees, lower left
    EXPECT_LT (brightness (zero.getPixelAt (56, 39)), 0.3f);
    EXPECT_GT (brightness (full.getPixelAt (56, 39)), 0.7f); // at 144 degrees, lower right
    EXPECT_LT (brightness (full.getPixelAt (43, 39)), 0.3f);

    // The top of the track: empty at 0, covered by the value arc at 1.
    EXPECT_COLOUR_NEAR (zero.getPixelAt (50, 2), juce::Colour (0xFF07101B), 6);
    EXPECT_COLOUR_NEAR (full.getPixelAt (50, 2), juce::Colour (0xFF9BB9DA), 6);
}

TEST_F (MetalLookTest, ComboTextKeepsClearOfTheArrow)
{
    juce::ComboBox box;
    box.setSize (126, 29);
    juce::Label label;
    look.positionComboBoxText (box, label);
    // The label starts 6 from the left and ends at x 106, short of the arrow.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (6, 0, 100, 29));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 11.5f);

    auto image = blankImage (126, 29);
    {
        juce::Graphics g (image);
        look.drawComboBox (g, 126, 29, false, 0, 0, 0, 0, box);
    }
    EXPECT_COLOUR_NEAR (image.getPixelAt (114, 14), juce::Colour (0xFF172234), 8); // arrow between x 109 and 119
    EXPECT_GT (image.getPixelAt (60, 14).getPerceivedBrightness(), 0.6f);          // light body
    EXPECT_GT (image.getPixelAt (106, 14).getPerceivedBrightness(), 0.6f);         // no arrow left of 109
}
