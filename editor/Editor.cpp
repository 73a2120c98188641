/*
 * Builds the plug-in window. Every control sits on a canvas at fixed design coordinates, and
 * resized scales the whole canvas to the window. The constructor reads the theme flag under
 * stateLock, records sections, and makes knobs and selectors through knob and select, which also
 * add each parameter ID to boundParameterIds. The three toggles are attached by hand and added to
 * that list. Buttons call into the processor, an 8 Hz timer runs timerCallback, and the destructor
 * stops the timer, closes menus drawn with look, then detaches look.
 */
#include "editor/Editor.h"

#include "editor/JuceCompat.h"
#include "engine/Processor.h"

Editor::Editor (Processor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), processorRef (processorToEdit), waveDisplay (processorToEdit)
{
    // Children inherit look. The destructor sets it back to nullptr before the member look is
    // destroyed.
    setLookAndFeel (&look);

    {
        // The state tree is read under the processor's stateLock; a missing uiGraphite property
        // reads as false.
        const juce::ScopedLock lock (processorRef.stateLock);
        graphite = (bool) processorRef.apvts.state.getProperty ("uiGraphite", false);
    }

    addAndMakeVisible (canvas);
    canvas.setBounds (0, 0, canvasWidth, canvasHeight);

    setResizable (true, true);
    // The limits and the setSize (1152, 774) below all keep the same width-to-height ratio, about
    // 1.49.
    setResizeLimits (960, 645, 1600, 1075);
    getConstrainer()->setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);

    // These are added to the canvas rather than the editor, so the canvas transform scales them
    // along with everything else.
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&importWavButton, &importPrologueButton, &reportButton, &panelButton, &loadPatchesButton,
                                                 &previousButton, &nextButton, &midiCCButton, &browserPositionLabel, &patchNameLabel,
                                                 &statusLabel, &waveDisplay, &loopToggle, &symphonicToggle, &delayToggle})
        canvas.addAndMakeVisible (child);

    patchNameLabel.setFont (tavu::font (22.0f, true));
    patchNameLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFE7F0FB));
    statusLabel.setFont (tavu::font (10.5f, false));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFB8CCE6));
    browserPositionLabel.setFont (tavu::font (10.0f, false));
    browserPositionLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFC7D5E8));

    // All bounds are canvas coordinates, not window pixels.
    importPrologueButton.setBounds (712, 22, 174, 31);
    importWavButton.setBounds (896, 22, 132, 31);
    reportButton.setBounds (1038, 22, 88, 31);
    previousButton.setBounds (625, 26, 25, 25);
    nextButton.setBounds (655, 26, 25, 25);
    panelButton.setBounds (20, 794, 198, 28);
    loadPatchesButton.setBounds (235, 794, 150, 28);
    midiCCButton.setBounds (397, 794, 174, 28);
    patchNameLabel.setBounds (350, 23, 270, 31);
    statusLabel.setBounds (350, 55, 338, 20);
    browserPositionLabel.setBounds (590, 794, 96, 28);

    // The settings menu is anchored on the button and drawn with its look-and-feel.
    midiCCButton.onClick = [this] { processorRef.midiCC.settings (midiCCButton); };

    section ("VCO 1", "ANALOG OSCILLATOR", 18, 104, 206, 214);
    section ("VCO 2", "ANALOG OSCILLATOR", 232, 104, 206, 214);
    section ("USER OSC", "DIGITAL ENGINE", 446, 104, 286, 214);
    section ("MIXER", "", 740, 104, 166, 214);
    section ("FILTER", "12 dB LOW PASS", 914, 104, 348, 214);

    // Item order must follow the parameter's values, since a Selector maps item n (from 0) to
    // value n.
    const juce::StringArray waves{"SAW", "TRIANGLE", "PULSE"};
    const juce::StringArray octaves{"-2", "-1", "0", "+1", "+2"};

    select ("wave1", "WAVE", waves, 30, 145, 112, 47);
    select ("oct1", "OCTAVE", octaves, 152, 145, 60, 47);
    knob ("tune1", "PITCH", 37, 202, 78, 104);
    knob ("shape1", "SHAPE", 125, 202, 78, 104);
    select ("wave2", "WAVE", waves, 244, 145, 112, 47);
    select ("oct2", "OCTAVE", octaves, 366, 145, 60, 47);
    knob ("tune2", "PITCH", 241, 202, 60, 104);
    knob ("shape2", "SHAPE", 305, 202, 60, 104);
    knob ("detune", "FINE", 369, 202, 60, 104);
    select ("userengine", "ENGINE", {"INTERNAL", "IMPORT"}, 458, 145, 126, 47);
    select ("usertype", "VPM TYPE", {"SIN 1", "SIN 2 FEEDBACK", "SIN 3", "SIN 4", "FAT 1", "FAT 2", "AIR 1", "AIR 2"}, 594, 145, 126, 47);
    knob ("usershape", "SHAPE", 456, 202, 84, 104);
    knob ("usertune", "PITCH", 548, 202, 84, 104);
    knob ("scan", "WT POSITION", 640, 202, 84, 104);
    knob ("osc1", "VCO 1", 745, 158, 52, 142);
    knob ("osc2", "VCO 2", 798, 158, 52, 142);
    knob ("userlevel", "USER", 851, 158, 52, 142);
    knob ("cutoff", "CUTOFF", 925, 153, 100, 151);
    knob ("resonance", "RESONANCE", 1026, 167, 74, 131);
    knob ("egfilter", "EG INT", 1102, 167, 74, 131);
    knob ("keytrack", "KEY TRACK", 1178, 167, 74, 131);

    section ("AMP EG", "AMPLITUDE", 18, 330, 292, 202);
    section ("MOD EG", "MODULATION", 318, 330, 348, 202);
    section ("LFO", "MODULATION", 674, 330, 292, 202);
    section ("VOICE MODE", "16 VOICES", 974, 330, 288, 202);

    knob ("attack", "ATTACK", 28, 380, 66, 132);
    knob ("decay", "DECAY", 96, 380, 66, 132);
    knob ("sustain", "SUSTAIN", 164, 380, 66, 132);
    knob ("release", "RELEASE", 232, 380, 66, 132);
    knob ("mattack", "ATTACK", 329, 380, 63, 132);
    knob ("mdecay", "DECAY", 394, 380, 63, 132);
    knob ("msustain", "SUSTAIN", 459, 380, 63, 132);
    knob ("mrelease", "RELEASE", 524, 380, 63, 132);
    knob ("egpitch", "PITCH INT", 589, 380, 63, 132);
    knob ("lforate", "RATE", 681, 380, 83, 132);
    knob ("lfoamount", "INTENSITY", 767, 380, 83, 132);
    select ("lfodest", "TARGET", {"PITCH", "SHAPE", "CUTOFF"}, 856, 374, 98, 47);
    select ("lfowave", "WAVE", {"SINE", "TRIANGLE", "SAW", "PULSE"}, 856, 447, 98, 47);
    select ("mode", "MODE", {"DUVE", "MONO"}, 987, 374, 91, 47);
    knob ("drift", "DRIFT", 984, 429, 64, 88);
    knob ("depth", "DEPTH", 1051, 429, 64, 88);
    knob ("glide", "PORTAMENTO", 1118, 429, 64, 88);
    knob ("wheelcutoff", "WHEEL > VCF", 1185, 429, 64, 88);

    section ("USER WAV", "WAVETABLE / SAMPLE", 18, 544, 648, 220);
    section ("EFFECTS", "", 674, 544, 588, 220);

    // The toggles are not made through knob or select, so their IDs are added here to keep
    // boundParameterIds complete.
    symphonicToggle.setBounds (820, 548, 150, 25);
    delayToggle.setBounds (1040, 548, 150, 25);
    boundParameterIds.add ("chorusenabled");
    boundParameterIds.add ("delayenabled");
    symphonicAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.apvts, "chorusenabled", symphonicToggle);
    delayAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.apvts, "delayenabled", delayToggle);
    symphonicToggle.onLearn = [this] { processorRef.midiCC.menu (symphonicToggle, "chorusenabled"); };
    delayToggle.onLearn = [this] { processorRef.midiCC.menu (delayToggle, "delayenabled"); };

    select ("importmode", "PLAYBACK", {"WAVETABLE", "SAMPLE"}, 31, 584, 132, 47);
    select ("cycle", "WT CYCLE", {"WHOLE WAV", "256 SAMPLES", "512 SAMPLES", "1024 SAMPLES", "2048 SAMPLES"}, 176, 584, 160, 47);
    knob ("root", "ROOT NOTE", 345, 589, 90, 155);
    loopToggle.setBounds (451, 585, 172, 42);
    boundParameterIds.add ("loop");
    loopToggle.onLearn = [this] { processorRef.midiCC.menu (loopToggle, "loop"); };
    loopAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.apvts, "loop", loopToggle);

    knob ("samplestart", "SAMPLE START", 31, 647, 96, 104);
    knob ("loopstart", "LOOP START", 138, 647, 96, 104);
    knob ("loopend", "LOOP END", 245, 647, 96, 104);
    waveDisplay.setBounds (450, 638, 202, 110);
    knob ("chorus", "DEPTH", 692, 599, 126, 145);
    knob ("time", "DELAY TIME", 848, 599, 126, 145);
    knob ("feedback", "FEEDBACK", 984, 599, 126, 145);
    knob ("delay", "DELAY DEPTH", 1120, 599, 126, 145);
    // knob returns the new Knob so that it can be adjusted further; the master dial shows no value
    // box.
    knob ("master", "MASTER", 1150, 1, 106, 91)->slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    importWavButton.onClick = [this] { chooseWav(); };
    importPrologueButton.setTooltip ("Import Korg Prologue programs (.prlgprog) or libraries (.prlglib)");
    loadPatchesButton.setTooltip ("Load TAVU DUVE patches, a patch folder, or a .tavubank bank");
    importPrologueButton.onClick = [this] { choosePrologue(); };
    loadPatchesButton.onClick = [this] { choosePatches(); };
    // timerCallback is called right away, so the display follows the new patch without waiting up
    // to 125 ms for the next tick.
    previousButton.onClick = [this]
    {
        processorRef.browse (-1);
        timerCallback();
    };
    nextButton.onClick = [this]
    {
        processorRef.browse (+1);
        timerCallback();
    };

    {
        // restoreBrowser runs under the same lock that guards the state.
        const juce::ScopedLock lock (processorRef.stateLock);
        processorRef.restoreBrowser();
    }

    reportButton.onClick = [this] { showReport(); };
    panelButton.onClick = [this] { switchTheme(); };

    updatePanelButtonText();

    // The size is set last, once the canvas and all its children exist; it triggers resized, which
    // sets the canvas scale.
    setSize (1152, 774);
    startTimerHz (8);
    // Called once now so the labels are filled before the first 125 ms tick.
    timerCallback();
}

Editor::~Editor()
{
    // The order matters: the timer stops first so no callback runs during teardown, and any open
    // menu drawn with look closes before look is detached.
    stopTimer();
    closeMenusDrawnWithLook();
    setLookAndFeel (nullptr);
}

// A MIDI CC menu that is still open draws with `look` and must close before `look`
// goes; its result then reaches a control that is gone and changes nothing.
void Editor::closeMenusDrawnWithLook()
{
    // An open CC menu shows as its own desktop window using look, since show gives the popup its
    // target's look-and-feel. Finding one dismisses every active menu at once, so the loop stops
    // at the first match.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window != nullptr && window != this && &window->getLookAndFeel() == &look)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
    }
}

void Editor::resized()
{
    // With the aspect ratio fixed, the two scale factors stay equal.
    canvas.setTransform (
        juce::AffineTransform::scale ((float) getWidth() / (float) canvasWidth, (float) getHeight() / (float) canvasHeight));
}

void Editor::section (const char* title, const char* subtitle, int x, int y, int w, int h)
{
    // Only recorded here; nothing in this method draws.
    sections.push_back ({title, subtitle, x, y, w, h});
}

Knob* Editor::knob (const char* id, const char* label, int x, int y, int w, int h)
{
    // The ID is recorded before the control is made, so the list holds every parameter the window
    // binds.
    boundParameterIds.add (id);
    auto* made = knobs.add (new Knob (processorRef, id, label));
    canvas.addAndMakeVisible (made);
    made->setBounds (x, y, w, h);
    return made;
}

Selector* Editor::select (const char* id, const char* label, juce::StringArray items, int x, int y, int w, int h)
{
    boundParameterIds.add (id);
    auto* made = selectors.add (new Selector (processorRef, id, label, items));
    canvas.addAndMakeVisible (made);
    made->setBounds (x, y, w, h);
    return made;
}

// The host takes ownership of the returned editor.
juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}
