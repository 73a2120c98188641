/*
 * Paints the editor's panel art in 1280 x 860 canvas units under a single scale transform: a
 * background gradient, faint scanlines, a header band with the title, one framed panel per entry
 * in sections, some fixed captions and dividers, and four corner screws. The graphite flag picks
 * the gradient colours and the panel opacity. Controls are not drawn here.
 */
#include "editor/Editor.h"
#include "editor/JuceCompat.h"

namespace
{
// Draws an 8 x 8 screw head whose top-left corner, not its centre, is (cx, cy); the slot is a
// horizontal line through the middle at cy + 4.
void drawScrew (juce::Graphics& g, float cx, float cy)
{
    g.setColour (juce::Colour (0xFF05070B));
    g.fillEllipse (cx, cy, 8.0f, 8.0f);
    g.setColour (juce::Colour (0xFF77818E));
    g.drawEllipse (cx + 1.0f, cy + 1.0f, 6.0f, 6.0f, 1.0f);
    g.drawLine (cx + 2.0f, cy + 4.0f, cx + 6.0f, cy + 4.0f, 0.8f);
}
} // namespace

void Editor::paint (juce::Graphics& g)
{
    // Restores the graphics state when paint returns, so the scale added next applies only to this
    // method's drawing.
    const juce::Graphics::ScopedSaveState saved (g);
    // Each axis is scaled on its own: a 1920 x 1290 window gives 1.5 on both, while a window of a
    // different aspect would stretch the art.
    g.addTransform (juce::AffineTransform::scale ((float) getWidth() / (float) canvasWidth, (float) getHeight() / (float) canvasHeight));

    const auto top = graphite ? juce::Colour (0xFF2C3037) : juce::Colour (0xFF163F8A);
    const auto bottom = graphite ? juce::Colour (0xFF14171D) : juce::Colour (0xFF0B204B);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) canvasHeight, false));
    g.fillRect (0, 0, canvasWidth, canvasHeight);

    // A scanline every 3 units gives 287 rows; rows on multiples of 9 (y = 0, 9, 18, ...) use the
    // brighter alpha and the rows between them the fainter one.
    for (int y = 0; y < canvasHeight; y += 3)
    {
        g.setColour (juce::Colours::white.withAlpha (y % 9 == 0 ? 0.018f : 0.006f));
        g.fillRect (0, y, canvasWidth, 1);
    }

    // The header band is 92 units tall, and its rule at y = 92 stops 18 units short of each side.
    g.setColour (juce::Colour (0xFF060B13).withAlpha (0.58f));
    g.fillRect (0, 0, canvasWidth, 92);
    g.setColour (juce::Colour (0xFFA8B8CF).withAlpha (0.4f));
    g.drawHorizontalLine (92, 18.0f, 1262.0f);

    g.setColour (juce::Colours::white);
    g.setFont (tavu::font (32.0f, true));
    g.drawText ("TAVU DUVE", 31, 19, 300, 44, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFFBDCEE6));
    g.setFont (tavu::font (10.5f, true));
    g.drawText ("POLYPHONIC ANALOG / DIGITAL SYNTHESIZER", 33, 61, 295, 17, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xFF060F1E));
    g.fillRoundedRectangle (343.0f, 17.0f, 345.0f, 62.0f, 3.0f);
    g.setColour (juce::Colour (0xFF4C658B));
    g.drawRoundedRectangle (343.0f, 17.0f, 345.0f, 62.0f, 3.0f, 0.8f);

    // Graphite panels are more opaque (0.44 against 0.26) over the darker graphite gradient.
    const auto panelFill = juce::Colour (0xFF07162B).withAlpha (graphite ? 0.44f : 0.26f);
    for (const auto& s : sections)
    {
        const juce::Rectangle<float> panel ((float) s.x, (float) s.y, (float) s.w, (float) s.h);
        g.setColour (panelFill);
        g.fillRoundedRectangle (panel, 3.0f);
        g.setColour (juce::Colour (0xFFB3C5DC).withAlpha (0.35f));
        g.drawRoundedRectangle (panel, 3.0f, 0.8f);

        g.setColour (juce::Colours::white);
        g.setFont (tavu::font (15.0f, true));
        g.drawText (s.title, s.x + 12, s.y + 8, s.w - 24, 22, juce::Justification::centredLeft, true);

        // Only sections at least 201 units wide get a subtitle, drawn right-justified on the
        // title's row; narrower sections show only the title.
        if (s.subtitle.isNotEmpty() && s.w >= 201)
        {
            g.setColour (juce::Colour (0xFFBED0E8));
            g.setFont (tavu::font (9.0f, false));
            g.drawText (s.subtitle, s.x + 12, s.y + 12, s.w - 24, 17, juce::Justification::centredRight, true);
        }

        g.setColour (juce::Colours::white.withAlpha (0.2f));
        // A divider 33 units below each section's top, inset 12 units from each side like the
        // title.
        g.drawHorizontalLine (s.y + 33, (float) (s.x + 12), (float) (s.x + s.w - 12));
    }

    g.setColour (juce::Colour (0xFFC3D3E9));
    g.setFont (tavu::font (10.0f, true));
    g.drawText ("SYMPHONIC", 691, 584, 128, 15, juce::Justification::centred, true);
    g.drawText ("PING-PONG DELAY", 853, 584, 386, 15, juce::Justification::centred, true);
    // The vertical rule at x = 832 separates the SYMPHONIC and PING-PONG DELAY captions and runs
    // from 585 to 747.
    g.drawVerticalLine (832, 585.0f, 747.0f);

    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawHorizontalLine (783, 20.0f, 1260.0f);

    g.setColour (juce::Colour (0xFFC7D5E8));
    g.setFont (tavu::font (11.0f, false));
    g.drawText ("TAVU DUVE 0.4.10  /  16 VOICES  /  STEREO OUTPUT", 650, 793, 600, 29, juce::Justification::centredRight, true);

    // The screws sit 4 units in from each edge: 1268 + 8 = 1276 leaves the same 4 units on the
    // right.
    drawScrew (g, 4.0f, 4.0f);
    drawScrew (g, 1268.0f, 4.0f);
    drawScrew (g, 4.0f, 848.0f);
    drawScrew (g, 1268.0f, 848.0f);
}
