/*
 * Tests what the editor's refresh, timerCallback, copies from the processor into the window. That
 * covers the patch name, the status or MIDI learn prompt, the MIDI channel text, CC tooltips,
 * browser position and step buttons, and the WAV overview. Each test changes processor state
 * directly (state properties, media store messages and assets, midiCC fields, or browser fields)
 * and then calls timerCallback by hand instead of waiting for the timer. The last tests check that
 * WaveDisplay::refresh reports a change only when the published asset changes. They also use a
 * CachedComponentImage that records dirty areas and paints only what it is told, to show that
 * partial repaints never leave another WAV's pixels behind.
 */
#include "EditorTestSupport.h"

namespace
{
MediaStore::AssetPtr makeAsset (const juce::String& name, std::initializer_list<float> samples)
{
    auto asset = std::make_shared<UserAsset>();
    asset->buffer.setSize (1, (int) samples.size());
    int i = 0;
    for (float s : samples)
        asset->buffer.setSample (0, i++, s);
    asset->name = name;
    return asset;
}
} // namespace

using EditorRefresh = EditorFixture;

TEST_F (EditorRefresh, ShowsThePatchNameAndTheStatusMessage)
{
    EXPECT_EQ (editor->patchNameLabel.getText(), "Init");
    EXPECT_EQ (editor->statusLabel.getText(), "No WAV loaded");

    processor.apvts.state.setProperty ("importedName", "Glass Pad", nullptr);
    // The status label follows the media store's latest message once the refresh runs.
    processor.mediaStore.message ("Glass Pad imported (Main) - see REPORT");
    editor->timerCallback();

    EXPECT_EQ (editor->patchNameLabel.getText(), "Glass Pad");
    EXPECT_EQ (editor->statusLabel.getText(), "Glass Pad imported (Main) - see REPORT");
    // The patch name label cannot be edited in place.
    EXPECT_FALSE (editor->patchNameLabel.isEditable());
}

TEST_F (EditorRefresh, TheLearnPromptHidesTheStatusUntilTheLearnEnds)
{
    processor.mediaStore.message ("Kept message");
    const int cutoff = processor.midiCC.find ("cutoff");
    ASSERT_GE (cutoff, 0);

    // A learn index of 0 or more replaces the status text with a prompt that names the parameter.
    processor.midiCC.learnIndex = cutoff;
    editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getText(), "MIDI LEARN: move a controller for Filter cutoff (Hz)");

    // Once the learn ends, the stored message comes back, because the prompt only covered it.
    processor.midiCC.learnIndex = -1;
    editor->timerCallback();
    EXPECT_EQ (editor->statusLabel.getText(), "Kept message");
}

TEST_F (EditorRefresh, TheMidiCCButtonShowsTheReceiveChannel)
{
    EXPECT_EQ (editor->midiCCButton.getButtonText(), "MIDI CC : 1");

    const std::pair<int, const char*> cases[] = {{0, "MIDI CC : ALL"}, {16, "MIDI CC : 16"}, {7, "MIDI CC : 7"}};
    for (const auto& [channel, text] : cases)
    {
        // Channel 0 reads as ALL, and channels 1 to 16 are shown as numbers.
        processor.midiCC.channel = channel;
        editor->timerCallback();
        EXPECT_EQ (editor->midiCCButton.getButtonText(), text);
    }
}

TEST_F (EditorRefresh, TooltipsCarryTheCurrentAssignment)
{
    // Knob tooltips lead with the parameter name, while selector and toggle tooltips give only the
    // CC, and toggles carry no MIDI Learn hint.
    EXPECT_EQ (knobFor ("cutoff").slider.getTooltip(), "Filter cutoff (Hz) - MIDI CC 43 (right-click for MIDI Learn)");
    EXPECT_EQ (selectorFor ("wave1").combo.getTooltip(), "MIDI CC 50 (right-click for MIDI Learn)");
    EXPECT_EQ (editor->loopToggle.getTooltip(), "MIDI CC 79");
    EXPECT_EQ (editor->symphonicToggle.getTooltip(), "MIDI CC 92");
    EXPECT_EQ (editor->delayToggle.getTooltip(), "MIDI CC 94");

    auto& entries = processor.midiCC.entries;
    const int cutoff = processor.midiCC.find ("cutoff");
    const int wave1 = processor.midiCC.find ("wave1");
    const int loop = processor.midiCC.find ("loop");
    ASSERT_TRUE (cutoff >= 0 && wave1 >= 0 && loop >= 0);
    // A CC of -1 reads as unassigned, and each change shows only after the refresh.
    entries[(size_t) cutoff]->cc = -1;
    entries[(size_t) wave1]->cc = 12;
    entries[(size_t) loop]->cc = -1;
    editor->timerCallback();

    EXPECT_EQ (knobFor ("cutoff").slider.getTooltip(), "Filter cutoff (Hz) - MIDI CC: unassigned (right-click for MIDI Learn)");
    EXPECT_EQ (selectorFor ("wave1").combo.getTooltip(), "MIDI CC 12 (right-click for MIDI Learn)");
    EXPECT_EQ (editor->loopToggle.getTooltip(), "MIDI CC: unassigned");
}

TEST_F (EditorRefresh, EveryControlHasATooltipAfterTheFirstRefresh)
{
    for (auto* knob : editor->knobs)
        EXPECT_TRUE (knob->slider.getTooltip().endsWith (" (right-click for MIDI Learn)")) << knob->slider.getComponentID();
    for (auto* selector : editor->selectors)
        EXPECT_TRUE (selector->combo.getTooltip().startsWith ("MIDI CC")) << selector->combo.getComponentID();
}

TEST_F (EditorRefresh, BrowserStepsNeedAtLeastTwoItems)
{
    EXPECT_EQ (editor->browserPositionLabel.getText(), "No patches selected");
    EXPECT_FALSE (editor->previousButton.isEnabled());
    EXPECT_FALSE (editor->nextButton.isEnabled());

    // A single item gives no neighbour to step to, so both buttons stay disabled.
    processor.browserItems.resize (1);
    processor.browserCurrent = 0;
    editor->timerCallback();
    EXPECT_FALSE (editor->previousButton.isEnabled());
    EXPECT_FALSE (editor->nextButton.isEnabled());

    processor.browserItems.resize (2);
    processor.browserCurrent = 1;
    // With two items both buttons are enabled even at the last index, since a step wraps around
    // the list.
    editor->timerCallback();
    EXPECT_TRUE (editor->previousButton.isEnabled());
    EXPECT_TRUE (editor->nextButton.isEnabled());
}

TEST_F (EditorRefresh, ThePositionLabelShowsTheBrowserPosition)
{
    processor.browserItems.resize (5);
    processor.browserCurrent = 2;
    editor->timerCallback();
    // The label is 1-based: index 2 of 5 shows 3 / 5.
    EXPECT_EQ (editor->browserPositionLabel.getText(), "3 / 5");
}

TEST_F (EditorRefresh, FreesRetiredWavData)
{
    auto first = makeAsset ("a.wav", {0.0f, 0.5f});
    // The weak pointer watches the first asset without keeping it alive.
    std::weak_ptr<const UserAsset> watch = first;
    processor.mediaStore.publish (std::move (first));
    processor.mediaStore.publish (makeAsset ("b.wav", {0.0f, 0.5f}));
    // Publishing b retires a but does not free it yet.
    EXPECT_FALSE (watch.expired());

    editor->timerCallback();
    // The refresh is what releases the retired asset.
    EXPECT_TRUE (watch.expired());
}

TEST_F (EditorRefresh, ReopeningTheWindowRebuildsTheBrowserFromTheState)
{
    // Without a browser source in the state a new editor leaves the list empty.
    processor.browserItems.resize (3);
    processor.browserCurrent = 1;
    // A new editor clears the list and sets the index to -1.
    openEditor();
    EXPECT_TRUE (processor.browserItems.empty());
    EXPECT_EQ (processor.browserCurrent, -1);
    EXPECT_EQ (editor->browserPositionLabel.getText(), "No patches selected");
}

TEST_F (EditorRefresh, BrowserStepsOnAnEmptyListChangeNothing)
{
    processor.mediaStore.message ("Before");
    // Both handlers run directly on the empty list.
    editor->previousButton.onClick();
    editor->nextButton.onClick();
    EXPECT_EQ (editor->statusLabel.getText(), "Before");
    EXPECT_EQ (editor->browserPositionLabel.getText(), "No patches selected");
    // The program name is unchanged, so no program was applied.
    EXPECT_EQ (processor.getProgramName (0), "Init");
}

TEST_F (EditorRefresh, ANewWindowShowsTheSavedBrowserPositionWithoutLoadingAProgram)
{
    processor.apvts.state.setProperty ("browserKind", "tavuBank", nullptr);
    processor.apvts.state.setProperty ("browserSource", "factory://aldemar-tavu", nullptr);
    // Index 4 is the fifth of the bank's 50 entries.
    processor.apvts.state.setProperty ("browserIndex", 4, nullptr);
    setParameter ("cutoff", 1234.0f);

    openEditor();
    EXPECT_EQ (editor->browserPositionLabel.getText(), "5 / 50");
    EXPECT_EQ (editor->patchNameLabel.getText(), "Init");
    // Opening the window must not apply the saved program, so the cutoff set above survives.
    EXPECT_NEAR (rawValue ("cutoff"), 1234.0f, 0.5f);
    EXPECT_TRUE (editor->previousButton.isEnabled());
    EXPECT_TRUE (editor->nextButton.isEnabled());

    // Closing and reopening keeps the position.
    openEditor();
    EXPECT_EQ (editor->browserPositionLabel.getText(), "5 / 50");
}

TEST_F (EditorRefresh, BrowserStepsApplyTheNeighbourAndRefreshAtOnce)
{
    processor.apvts.state.setProperty ("browserKind", "tavuBank", nullptr);
    processor.apvts.state.setProperty ("browserSource", "factory://aldemar-tavu", nullptr);
    processor.apvts.state.setProperty ("browserIndex", 0, nullptr);
    openEditor();
    ASSERT_EQ (editor->browserPositionLabel.getText(), "1 / 50");

    editor->previousButton.onClick();
    // Stepping back from the first entry wraps to the last, applies it and updates both labels at
    // once, without waiting for a refresh.
    EXPECT_EQ (editor->browserPositionLabel.getText(), "50 / 50");
    const auto lastName = editor->patchNameLabel.getText();
    EXPECT_NE (lastName, "Init");
    // The label shows the name the processor now reports for its program.
    EXPECT_EQ (lastName, processor.getProgramName (0));

    editor->nextButton.onClick();
    EXPECT_EQ (editor->browserPositionLabel.getText(), "1 / 50");
    // Stepping forward wraps from the last entry back to the first.
    EXPECT_NE (editor->patchNameLabel.getText(), lastName);
}

// The overview repaints when the WAV changes, not at every refresh: the refresh runs
// several times a second while the window is open.
TEST_F (EditorRefresh, TheWavOverviewRepaintsOnlyWhenTheWavChanges)
{
    auto& display = editor->waveDisplay;
    // refresh returns true only when the display must repaint.
    EXPECT_FALSE (display.refresh()) << "nothing loaded, nothing drawn";

    processor.mediaStore.publish (makeAsset ("a.wav", {0.0f, 0.5f}));
    EXPECT_TRUE (display.refresh());
    EXPECT_FALSE (display.refresh());
    editor->timerCallback();
    EXPECT_FALSE (display.refresh());

    // Another WAV, even one with the same name and samples, and then none; the
    // editor's refresh takes each change.
    processor.mediaStore.publish (makeAsset ("a.wav", {0.0f, 0.5f}));
    // collect runs before the display's refresh, and the new asset must still count as a change.
    processor.mediaStore.collect();
    EXPECT_TRUE (display.refresh());
    EXPECT_FALSE (display.refresh());
    // Publishing nothing clears the WAV, which also counts as a change.
    processor.mediaStore.publish (nullptr);
    EXPECT_TRUE (display.refresh());
    EXPECT_FALSE (display.refresh());
    processor.mediaStore.publish (makeAsset ("b.wav", {0.5f}));
    // timerCallback runs the display's refresh, so the direct call finds nothing left to do.
    editor->timerCallback();
    EXPECT_FALSE (display.refresh()) << "the refresh repainted the new WAV already";
}

//==============================================================================
namespace
{
// The window's pixels under the WAV overview. A repaint() marks an area dirty and
// flush() paints it, as the window does on its next frame; expose() paints only an
// area that another window (a file chooser) has just uncovered. Pixels outside what
// is painted keep what they showed. Owned by the display it is attached to.
class WindowPixels : public juce::CachedComponentImage
{
public:
    explicit WindowPixels (juce::Component& displayToWatch)
        : display (displayToWatch), pixels (juce::Image::ARGB, display.getWidth(), display.getHeight(), true)
    {
        dirty.add (display.getLocalBounds()); // a window that opens paints itself whole
    }

    void flush()
    {
        // Each dirty area is painted separately under its own clip.
        for (const auto& area : dirty)
            expose (area);
        dirty.clear();
    }

    void expose (juce::Rectangle<int> area)
    {
        juce::Graphics g (pixels);
        // The clip keeps pixels outside area as they were, as a window does when it paints only an
        // exposed part.
        g.reduceClipRegion (area);
        g.fillAll (juce::Colours::black); // the panel behind the display
        display.paintEntireComponent (g, true);
    }

    bool nothingDirty() const { return dirty.isEmpty(); }

    void paint (juce::Graphics&) override {}
    // Whole-component repaints go into the same dirty list as area repaints.
    bool invalidateAll() override { return invalidate (display.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        // The area is only recorded here, and nothing is painted until flush.
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& display;
    // These are the display's pixels as the window last showed them, kept between paints.
    juce::Image pixels;
    // This holds the areas repainted since the last flush, and the constructor starts it with the
    // whole display.
    juce::RectangleList<int> dirty;
};

// A whole paint of a display of the same size from the same media store, on the same panel.
juce::Image freshPaint (Processor& processor, juce::Rectangle<int> bounds)
{
    WaveDisplay display (processor);
    display.setBounds (bounds);
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics g (image);
    // The same black panel as expose is used, so the two images compare pixel for pixel.
    g.fillAll (juce::Colours::black);
    display.paintEntireComponent (g, true);
    return image;
}

// Pixels that differ by more than the rounding of a clipped paint at its clip's edge
// (a few units; the waveform and the caption differ from the panel by a hundred and more).
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += near (a.getPixelAt (x, y), b.getPixelAt (x, y), 8) ? 0 : 1;
    return count;
}
} // namespace

// Whatever parts of the overview were painted in between, and from whatever WAV, the
// next refresh leaves all of it showing the current WAV; once it does, refreshes repaint
// nothing more.
TEST_F (EditorRefresh, TheWavOverviewNeverKeepsPixelsOfAnotherWav)
{
    // Each step is one event: a change to the published WAV, a refresh, a flush of the dirty
    // areas, or an expose of part of the display.
    enum Step
    {
        publishA,
        publishB,
        republishA,
        clear,
        refresh,
        flush,
        exposeTop,
        exposeLeft,
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };

    // Each case is a sequence that may leave some pixels showing an older WAV, or a WAV that has
    // since been cleared.
    const Case cases[] = {
        {"a chooser closes over a new WAV before the refresh", {publishA, refresh, flush, publishB, exposeTop}},
        {"a chooser closes over the first WAV", {flush, publishA, exposeLeft}},
        {"a chooser closes after the WAV was cleared", {publishA, refresh, flush, clear, exposeTop}},
        {"the WAV changes between the refresh and its paint", {publishA, refresh, publishB, flush}},
        {"a WAV loaded, partly drawn and cleared between two refreshes", {refresh, flush, publishA, exposeTop, clear}},
        {"a new WAV partly drawn, then the drawn one back", {publishA, refresh, flush, publishB, exposeLeft, republishA}},
        {"partly drawn twice, the display up to date", {publishA, refresh, flush, exposeTop, exposeLeft}},
    };

    const auto a = makeAsset ("a.wav", {0.9f, -0.9f, 0.4f, -0.2f, 0.7f, 0.0f, -0.6f, 0.3f});
    const auto b = makeAsset ("b.wav", {-0.5f, 0.8f, -0.8f, 0.1f});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts with no WAV and a fresh editor, so nothing carries over from the case
        // before.
        processor.mediaStore.publish (nullptr);
        openEditor();
        auto& display = editor->waveDisplay;
        // setCachedComponentImage hands the object to the display, which deletes it along with the
        // editor.
        auto* window = new WindowPixels (display);
        // From here on, the display's repaints land in the window's dirty list.
        display.setCachedComponentImage (window);

        // The top area is the upper half and the left area the left third, so the two overlap in
        // the top left corner.
        const auto top = display.getLocalBounds().removeFromTop (display.getHeight() / 2);
        const auto left = display.getLocalBounds().removeFromLeft (display.getWidth() / 3);

        for (const auto step : c.steps)
        {
            switch (step)
            {
            case publishA:
            // republishA publishes the same asset pointer as publishA.
            case republishA:
                processor.mediaStore.publish (a);
                break;
            case publishB:
                processor.mediaStore.publish (b);
                break;
            case clear:
                processor.mediaStore.publish (nullptr);
                break;
            case refresh:
                editor->timerCallback();
                break;
            case flush:
                window->flush();
                break;
            case exposeTop:
                window->expose (top);
                break;
            case exposeLeft:
                window->expose (left);
                break;
            }
        }

        // The final refresh and flush must leave the whole display as a full paint would.
        editor->timerCallback();
        window->flush();
        // freshPaint reads the same media store, so it shows the current WAV or none.
        EXPECT_EQ (differingPixels (window->pixels, freshPaint (processor, display.getBounds())), 0);

        // A second refresh with nothing new must mark nothing dirty.
        editor->timerCallback();
        EXPECT_TRUE (window->nothingDirty()) << "a refresh with nothing new repainted the overview";
    }
}
