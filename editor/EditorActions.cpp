#include "editor/Editor.h"
#include "engine/Processor.h"

namespace
{
const juce::String learnSuffix (" (right-click for MIDI Learn)");

// The system dialogs on Linux (zenity, kdialog) open either files or folders, never
// both; asked for both, JUCE gives them the files-only mode, in which a folder can be
// entered but not chosen. JUCE's own dialog chooses both, and JUCE already falls back
// to it on Windows for the same reason.
constexpr bool systemDialogChoosesFilesAndFolders =
#if JUCE_LINUX || JUCE_BSD
    false;
#else
    true;
#endif

// GTK's file filters (zenity) compare case-sensitively, so every pattern also comes in
// upper case; the other dialogs ignore case and list such files once.
const juce::String wavPatterns ("*.wav;*.WAV");
const juce::String prologuePatterns ("*.prlgprog;*.prlglib;*.PRLGPROG;*.PRLGLIB");

// Opens the editor's one file chooser (replacing any it shows) and hands what it returns
// to `chosen`, unless the editor is gone by then.
void openChooser (Editor& editor, const juce::String& title, const juce::File& directory, const juce::String& patterns,
                  bool useSystemDialog, int selectFlags, void (Editor::*chosen) (const juce::File&))
{
    editor.chooser = std::make_unique<juce::FileChooser> (title, directory, patterns, useSystemDialog, false, nullptr);

    juce::Component::SafePointer<Editor> safe (&editor);
    editor.chooser->launchAsync (juce::FileBrowserComponent::openMode | selectFlags,
                                 [safe, chosen] (const juce::FileChooser& finished)
                                 {
                                     if (safe != nullptr)
                                         (safe.getComponent()->*chosen) (finished.getResult());
                                 });
}
} // namespace

void Editor::timerCallback()
{
    {
        // The program name, the browser label and list are shared with the host's state thread.
        const juce::ScopedLock lock (processorRef.stateLock);
        patchNameLabel.setText (processorRef.getProgramName (0), juce::dontSendNotification);
        browserPositionLabel.setText (processorRef.browserLabel(), juce::dontSendNotification);
        const bool canStep = processorRef.browserItems.size() >= 2;
        previousButton.setEnabled (canStep);
        nextButton.setEnabled (canStep);
    }

    auto& midiCC = processorRef.midiCC;

    juce::String status;
    const int learning = midiCC.learnIndex.load();
    if (learning >= 0 && learning < (int) midiCC.entries.size())
        status = "MIDI LEARN: move a controller for " + midiCC.entries[(size_t) learning]->param->getName (60);
    if (status.isEmpty())
        status = processorRef.mediaStore.messageCopy();
    statusLabel.setText (status, juce::dontSendNotification);

    const int receiveChannel = midiCC.channel.load();
    midiCCButton.setButtonText ("MIDI CC : " + (receiveChannel == 0 ? juce::String ("ALL") : juce::String (receiveChannel)));

    // The tooltips name each control's assignment: rebuilt when an assignment changed.
    bool assignmentsChanged = tooltipAssignments.size() != midiCC.entries.size();
    tooltipAssignments.resize (midiCC.entries.size());
    for (size_t i = 0; i < midiCC.entries.size(); ++i)
    {
        const int cc = midiCC.entries[i]->cc.load();
        assignmentsChanged = assignmentsChanged || tooltipAssignments[i] != cc;
        tooltipAssignments[i] = cc;
    }

    if (assignmentsChanged)
    {
        for (auto* knob : knobs)
        {
            const auto id = knob->slider.getComponentID();
            if (auto* parameter = processorRef.apvts.getParameter (id))
                knob->slider.setTooltip (parameter->getName (100) + " - " + midiCC.description (id) + learnSuffix);
        }

        for (auto* selector : selectors)
            selector->combo.setTooltip (midiCC.description (selector->combo.getComponentID()) + learnSuffix);

        loopToggle.setTooltip (midiCC.description ("loop"));
        symphonicToggle.setTooltip (midiCC.description ("chorusenabled"));
        delayToggle.setTooltip (midiCC.description ("delayenabled"));
    }

    waveDisplay.refresh();
    processorRef.mediaStore.collect();
}

void Editor::chooseWav()
{
    openChooser (*this, "Importer sample ou wavetable WAV", juce::File(), wavPatterns, true, juce::FileBrowserComponent::canSelectFiles,
                 &Editor::wavChosen);
}

void Editor::choosePrologue()
{
    openChooser (*this, "Import Prologue programs", processorRef.chooserDirectory (true, juce::File()), prologuePatterns, true,
                 juce::FileBrowserComponent::canSelectFiles, &Editor::prologueChosen);
}

void Editor::choosePatches()
{
    openChooser (*this, "Load TAVU DUVE patch, folder or bank", processorRef.chooserDirectory (false, juce::File()), "*",
                 systemDialogChoosesFilesAndFolders,
                 juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectDirectories, &Editor::patchesChosen);
}

void Editor::wavChosen (const juce::File& result)
{
    if (result.existsAsFile())
        processorRef.loadFile (result);
}

void Editor::prologueChosen (const juce::File& result)
{
    if (result.existsAsFile() && processorRef.openPrologueSource (result))
        processorRef.rememberChooserDirectory (true, result, juce::File());
}

void Editor::patchesChosen (const juce::File& result)
{
    if (result.exists() && processorRef.openTavuSource (result))
        processorRef.rememberChooserDirectory (false, result, juce::File());
}

void Editor::showReport()
{
    juce::String report;
    {
        const juce::ScopedLock lock (processorRef.stateLock);
        report = processorRef.importReport();
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Sound report", report, {}, nullptr, nullptr);
}

void Editor::switchTheme()
{
    graphite = !graphite;
    {
        const juce::ScopedLock lock (processorRef.stateLock);
        processorRef.apvts.state.setProperty ("uiGraphite", graphite, nullptr);
    }
    updatePanelButtonText();
    repaint();
}

void Editor::updatePanelButtonText()
{
    panelButton.setButtonText (graphite ? "PANEL : GRAPHITE" : "PANEL : ROYAL BLUE");
}
