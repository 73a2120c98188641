/*
 * Draws the name of the media store's current asset and a waveform of its first channel, one
 * column per pixel. refresh(), called from the editor's timer, repaints only when the store's
 * asset differs from the one last requested, or when a paint saw a different one. paint reads the
 * asset afresh, so an asset that changes between refresh and paint sets strayPaint, and the next
 * refresh repaints once more.
 */
#include "editor/WaveDisplay.h"

#include "editor/JuceCompat.h"
#include "engine/Processor.h"

WaveDisplay::WaveDisplay (Processor& processor) : processorRef (processor) {}

WaveDisplay::~WaveDisplay() = default;

namespace
{
// Owner-based comparison: the same control block means the same asset, and an empty
// pointer equals only an empty one.
bool sameAsset (const std::weak_ptr<const UserAsset>& a, const MediaStore::AssetPtr& b)
{
    return !a.owner_before (b) && !b.owner_before (a);
}
} // namespace

bool WaveDisplay::refresh()
{
    const auto asset = processorRef.mediaStore.currentAsset();
    // Nothing changed and no paint saw a different asset, so no repaint is requested.
    if (sameAsset (requested, asset) && !strayPaint)
        return false;
    requested = asset;
    strayPaint = false;
    repaint();
    return true;
}

void WaveDisplay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX();
    const float y = bounds.getY();
    const float w = bounds.getWidth();
    const float h = bounds.getHeight();

    g.setColour (juce::Colour (0xFF071321));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colour (0xFF425C7E));
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);

    // The copy keeps the asset alive while it is drawn; the store frees it later on this thread.
    const auto asset = processorRef.mediaStore.currentAsset();
    // Once set, strayPaint stays set until the next refresh clears it.
    strayPaint = strayPaint || !sameAsset (requested, asset);

    g.setColour (juce::Colour (0xFFB9CDE4));
    g.setFont (tavu::font (10.0f, false));
    // The caption is inset 7 px, and its height is capped at 18 so that it stays above the plot,
    // which starts at y + 28.
    const juce::Rectangle<int> caption ((int) (x + 7.0f), (int) (y + 7.0f), (int) juce::jmax (w - 14.0f, 0.0f),
                                        (int) juce::jmin (juce::jmax (h - 14.0f, 0.0f), 18.0f));
    g.drawText (asset != nullptr ? asset->name : juce::String ("NO WAV LOADED"), caption, juce::Justification::centredLeft, true);

    const float left = x + 8.0f;
    const float top = y + 28.0f;
    const float plotW = juce::jmax (w - 16.0f, 0.0f);
    // The plot has 8 px margins at the sides and the bottom; h - 36 is the 28 px top offset plus
    // 8.
    const float plotH = juce::jmax (h - 36.0f, 0.0f);
    const float midY = top + plotH / 2.0f;

    g.setColour (juce::Colour (0xFF20334D));
    g.drawHorizontalLine ((int) midY, left, left + plotW);

    if (asset == nullptr)
        return;

    const int numSamples = asset->buffer.getNumSamples();
    const int columns = (int) plotW;
    if (columns < 1 || numSamples < 1 || asset->buffer.getNumChannels() < 1)
        return;

    const float* samples = asset->buffer.getReadPointer (0);
    juce::Path wave;
    for (int i = 0; i < columns; ++i)
    {
        // Picks the nearest sample rather than a peak: with plotW 200 and 48000 samples, column
        // 100 reads index 24000; the jlimit stops any column from reading past the last sample.
        const int index = juce::jlimit (0, numSamples - 1, (int) ((double) i / (double) plotW * (double) numSamples));
        // A full-scale sample of ±1 reaches 45% of the plot height from the midline; samples above
        // 1 draw past the plot.
        const juce::Point<float> point (left + (float) i, midY - 0.45f * plotH * samples[index]);
        if (i == 0)
            wave.startNewSubPath (point);
        else
            wave.lineTo (point);
    }

    g.setColour (juce::Colour (0xFFA6C7EC));
    g.strokePath (wave, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
