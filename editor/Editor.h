#pragma once

#include "editor/Controls.h"
#include "editor/MetalLook.h"
#include "editor/WaveDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

class Processor;

// The plug-in window: a fixed-aspect panel laid out once on a 1280 x 860 canvas
// that resized() scales to the window. It polls the processor at 8 Hz and never
// gets called by it; what it shows changes, and repaints, only when the processor's
// state did.
class Editor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    // One titled panel of the painted art, in canvas units.
    struct Section
    {
        juce::String title;
        juce::String subtitle;
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
    };

    static constexpr int canvasWidth = 1280;
    static constexpr int canvasHeight = 860;

    explicit Editor (Processor& processorToEdit);
    ~Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The 8 Hz refresh; also run directly after construction and after each browser step.
    void timerCallback() override;

    // What each file chooser does with its result (an empty file when cancelled).
    void wavChosen (const juce::File& result);
    void prologueChosen (const juce::File& result);
    void patchesChosen (const juce::File& result);

    // The window's parts stay public so that tests and the snapshot tool can
    // inspect and press them; only the editor itself changes them.
    Processor& processorRef;
    MetalLook look;
    juce::Component canvas;
    juce::OwnedArray<Knob> knobs;
    juce::OwnedArray<Selector> selectors;
    LearnToggle loopToggle{"LOOP"};
    LearnToggle symphonicToggle{"SYMPH ON"};
    LearnToggle delayToggle{"DELAY ON"};
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> loopAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> symphonicAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> delayAttachment;
    juce::TextButton importWavButton{"IMPORT WAV"};
    juce::TextButton importPrologueButton{"IMPORT PROLOGUE"};
    juce::TextButton reportButton{"REPORT"};
    juce::TextButton panelButton{"PANEL : ROYAL BLUE"};
    juce::TextButton loadPatchesButton{"Load patches"};
    juce::TextButton previousButton{"<"};
    juce::TextButton nextButton{">"};
    juce::TextButton midiCCButton{"MIDI CC"};
    juce::Label patchNameLabel;
    juce::Label statusLabel;
    juce::Label browserPositionLabel;
    WaveDisplay waveDisplay;
    juce::TooltipWindow tooltipWindow{this, 650};
    std::unique_ptr<juce::FileChooser> chooser;
    bool graphite = false;
    std::vector<Section> sections;
    juce::StringArray boundParameterIds;

private:
    void section (const char* title, const char* subtitle, int x, int y, int w, int h);
    Knob* knob (const char* id, const char* label, int x, int y, int w, int h);
    Selector* select (const char* id, const char* label, juce::StringArray items, int x, int y, int w, int h);

    void chooseWav();
    void choosePrologue();
    void choosePatches();
    void showReport();
    void switchTheme();
    void updatePanelButtonText();
    void closeMenusDrawnWithLook();

    // The CC of each MIDI CC entry when the tooltips were last built.
    std::vector<int> tooltipAssignments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
