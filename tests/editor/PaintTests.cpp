/*
 * Checks painted pixels of the whole editor, and of a WaveDisplay on its own, against colours
 * computed here. The panel is modelled as a vertical gradient from a theme's top colour to its
 * bottom colour over 860 canvas rows. A dark band is overlaid on the header and a translucent tint
 * on the panels. The editor tests compare snapshots in both themes and at a scaled size. The wave
 * tests publish synthetic mono assets into the processor's media store and count light blue pixels
 * in plot columns.
 */
#include "EditorTestSupport.h"

namespace
{
struct Theme
{
    juce::Colour top, bottom;
    // This is the opacity of the panel tint over the background, and graphite uses the heavier
    // one.
    float panelAlpha;
};

const Theme royalBlue{juce::Colour (0xFF163F8A), juce::Colour (0xFF0B204B), 0.26f};
const Theme graphiteTheme{juce::Colour (0xFF2C3037), juce::Colour (0xFF14171D), 0.44f};

// The background at a canvas row between the scan lines.
juce::Colour background (const Theme& theme, float row)
{
    // The gradient is sampled at the row's centre: row 98 gives (98 + 0.5) / 860, about 0.115 of
    // the way down.
    return theme.top.interpolatedWith (theme.bottom, (row + 0.5f) / 860.0f);
}

juce::Colour headerBand (const Theme& theme, float row)
{
    return background (theme, row).overlaidWith (juce::Colour (0xFF060B13).withAlpha (0.58f));
}

juce::Colour panelFill (const Theme& theme, float row)
{
    return background (theme, row).overlaidWith (juce::Colour (0xFF07162B).withAlpha (theme.panelAlpha));
}

MediaStore::AssetPtr makeAsset (const juce::String& name, std::vector<float> samples)
{
    auto asset = std::make_shared<UserAsset>();
    // The buffer has one channel and holds one sample per value.
    asset->buffer.setSize (1, (int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        asset->buffer.setSample (0, (int) i, samples[i]);
    asset->name = name;
    return asset;
}
} // namespace

class PanelPainting : public EditorFixture
{
protected:
    juce::Image snapshot (int width, int height)
    {
        // At 1280 x 860 the scale is 1, so image pixels are canvas pixels.
        editor->setSize (width, height);
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    void expectTheme (const Theme& theme)
    {
        const auto image = snapshot (1280, 860);
        EXPECT_COLOUR_NEAR (image.getPixelAt (700, 8), headerBand (theme, 8), 3);
        EXPECT_COLOUR_NEAR (image.getPixelAt (700, 91), headerBand (theme, 91), 3);
        EXPECT_COLOUR_NEAR (image.getPixelAt (640, 98), background (theme, 98), 3);
        EXPECT_COLOUR_NEAR (image.getPixelAt (1275, 500), background (theme, 500), 3);
        EXPECT_COLOUR_NEAR (image.getPixelAt (210, 311), panelFill (theme, 311), 3);  // inside VCO 1
        EXPECT_COLOUR_NEAR (image.getPixelAt (1000, 760), panelFill (theme, 760), 3); // inside EFFECTS

        // The header rule lies on row 92, brighter than the band above and the background below.
        const auto rule = background (theme, 92).overlaidWith (juce::Colour (0xFFA8B8CF).withAlpha (0.4f));
        EXPECT_COLOUR_NEAR (image.getPixelAt (640, 92), rule, 3);
        // x 10 lies left of where the rule starts, so only background shows there.
        EXPECT_COLOUR_NEAR (image.getPixelAt (10, 92), background (theme, 92), 3); // it starts at x 18

        // Every third scan line (y = 0, 9, 18, ...) is the brighter one.
        EXPECT_GT (image.getPixelAt (640, 99).getBrightness(), image.getPixelAt (640, 98).getBrightness());
        EXPECT_GT (image.getPixelAt (640, 99).getBrightness(), image.getPixelAt (640, 96).getBrightness());

        // Screw heads in the corners, the title in white.
        EXPECT_COLOUR_NEAR (image.getPixelAt (7, 9), juce::Colour (0xFF05070B), 6);
        EXPECT_COLOUR_NEAR (image.getPixelAt (7, 853), juce::Colour (0xFF05070B), 6);
        EXPECT_COLOUR_NEAR (image.getPixelAt (1271, 9), juce::Colour (0xFF05070B), 6);
        int whiteTitlePixels = 0;
        // The area around the title must hold more than 300 near-white pixels.
        for (int y = 19; y < 63; ++y)
            for (int x = 31; x < 331; ++x)
                whiteTitlePixels += image.getPixelAt (x, y).getBrightness() > 0.95f ? 1 : 0;
        EXPECT_GT (whiteTitlePixels, 300);
    }
};

TEST_F (PanelPainting, RoyalBlue)
{
    expectTheme (royalBlue);
}

TEST_F (PanelPainting, GraphiteAfterTheSwitch)
{
    // The handler runs directly, switching to graphite without a mouse.
    editor->panelButton.onClick();
    expectTheme (graphiteTheme);
}

TEST_F (PanelPainting, TheThemeChangesOnlyTheGradientAndThePanelFill)
{
    const auto blue = snapshot (1280, 860);
    editor->panelButton.onClick();
    const auto grey = snapshot (1280, 860);

    // Opaque art is the same in both themes: the screws and the patch box.
    EXPECT_EQ (blue.getPixelAt (7, 9), grey.getPixelAt (7, 9));
    EXPECT_EQ (blue.getPixelAt (400, 70), grey.getPixelAt (400, 70));
    EXPECT_NE (blue.getPixelAt (640, 98), grey.getPixelAt (640, 98));
}

TEST_F (PanelPainting, ArtScalesWithTheWindow)
{
    const auto image = snapshot (1152, 774);
    // At 1152 x 774 the scale is 0.9: x 630 / 0.9 = 700, and y 80 / 0.9 ≈ 88.9 is read as canvas
    // row 89.
    EXPECT_COLOUR_NEAR (image.getPixelAt (630, 80), headerBand (royalBlue, 89), 3); // canvas row 89
    // Likewise 576 / 0.9 = 640 and 87 / 0.9 ≈ 96.7, read as row 97 with one unit more tolerance.
    EXPECT_COLOUR_NEAR (image.getPixelAt (576, 87), background (royalBlue, 97), 4); // canvas row 97
}

//==============================================================================
class WaveDisplayPainting : public testing::Test
{
protected:
    juce::Image paint (int width = 202, int height = 110)
    {
        // A new display is built for each call, 202 x 110 by default, the same size as the
        // editor's.
        WaveDisplay display (processor);
        display.setSize (width, height);
        return display.createComponentSnapshot (display.getLocalBounds(), false, 1.0f);
    }

    // The waveform's light blue, also where anti-aliasing mixes it with the panel.
    static bool isWave (juce::Colour c) { return c.getBrightness() > 0.4f && c.getBlue() > c.getRed(); }

    // Counts rows from fromRow up to, but not including, toRow.
    static int wavePixelsInColumn (const juce::Image& image, int x, int fromRow, int toRow)
    {
        int count = 0;
        for (int y = fromRow; y < toRow; ++y)
            count += isWave (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    }

    Processor processor;
};

TEST_F (WaveDisplayPainting, WithoutAWavOnlyThePanelCaptionAndCentreLine)
{
    const auto image = paint();
    // Row 65 is the centre line, and rows 40 and 90 are plain panel.
    EXPECT_COLOUR_NEAR (image.getPixelAt (100, 65), juce::Colour (0xFF20334D), 2);
    EXPECT_COLOUR_NEAR (image.getPixelAt (100, 40), juce::Colour (0xFF071321), 2);
    EXPECT_COLOUR_NEAR (image.getPixelAt (100, 90), juce::Colour (0xFF071321), 2);

    int captionPixels = 0;
    for (int y = 7; y < 25; ++y)
        for (int x = 7; x < 195; ++x)
            captionPixels += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT (captionPixels, 30);
    // Every tenth column across plot rows 28 to 101 must hold no wave colour.
    for (int x = 10; x < 190; x += 10)
        EXPECT_EQ (wavePixelsInColumn (image, x, 28, 102), 0);
}

TEST_F (WaveDisplayPainting, AConstantFullScaleWavIsAFlatLineAboveTheCentre)
{
    processor.mediaStore.publish (makeAsset ("flat.wav", std::vector<float> (1000, 1.0f)));
    const auto image = paint();

    // plot top 28, height 74: the line sits 0.45 x 74 = 33.3 above row 65.
    for (int x = 20; x < 190; x += 17)
    {
        // Rows 30 to 33 must hold the line at about row 31.7, and rows 36 to 101 must be free of
        // it.
        EXPECT_GT (wavePixelsInColumn (image, x, 30, 34), 0) << x;
        EXPECT_EQ (wavePixelsInColumn (image, x, 36, 102), 0) << x;
    }
    EXPECT_COLOUR_NEAR (image.getPixelAt (100, 65), juce::Colour (0xFF20334D), 2);
}

TEST_F (WaveDisplayPainting, ShortWavsRepeatEachSampleOverSeveralColumns)
{
    // Two samples over 186 columns: columns 0-92 show +1, columns 93-185 show -1.
    processor.mediaStore.publish (makeAsset ("two.wav", {1.0f, -1.0f}));
    const auto image = paint();

    // Column 50 of the plot falls in the first half, so +1 draws near the top and nothing near the
    // bottom.
    EXPECT_GT (wavePixelsInColumn (image, 8 + 50, 30, 34), 0);
    EXPECT_EQ (wavePixelsInColumn (image, 8 + 50, 90, 102), 0);
    // Column 150 falls in the second half, so -1 draws at about 65 + 33.3 = 98.3, inside rows 96
    // to 100.
    EXPECT_GT (wavePixelsInColumn (image, 8 + 150, 96, 101), 0);
    EXPECT_EQ (wavePixelsInColumn (image, 8 + 150, 28, 40), 0);
}

TEST_F (WaveDisplayPainting, ANarrowDisplayDrawsNoWaveform)
{
    processor.mediaStore.publish (makeAsset ("flat.wav", std::vector<float> (100, 1.0f)));
    // At only 16 wide, no column may hold wave colour.
    const auto image = paint (16, 110);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ (wavePixelsInColumn (image, x, 28, 102), 0);
}
