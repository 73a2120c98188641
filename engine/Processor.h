#pragma once

#include "engine/DcBlocker.h"
#include "engine/Effects.h"
#include "engine/Engine.h"
#include "engine/MediaStore.h"
#include "midicc/MidiCC.h"

#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

// The plug-in's audio processor: parameters, WAV store, CC map, synthesiser,
// both effects and the patch browser of one instance.
class Processor : public juce::AudioProcessor, private juce::Timer, private juce::AsyncUpdater
{
public:
    // One browsable sound: a prologue program, a bank program or a patch file.
    struct BrowserItem
    {
        juce::File file;
        int program = 0;
        bool native = false;
        bool solo = false;
    };

    Processor();
    ~Processor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // User WAV (any thread but the audio thread; loadFile on the message thread).
    // stopRequested, when given, is asked before each block of the decode; once it says
    // true the import ends there: false, with the current WAV and the status unchanged.
    bool loadBytes (const juce::MemoryBlock& bytes, const juce::String& name, const std::function<bool()>& stopRequested = nullptr);
    void loadFile (const juce::File& file);

    // Prologue import (message thread).
    bool importPrologue (const juce::File& file, int timbre, int programIndex);
    juce::String importReport();

    // Remembered chooser folders (message thread).
    juce::File chooserDirectory (bool prologue, const juce::File& settingsFile) const;
    bool rememberChooserDirectory (bool prologue, const juce::File& chosen, const juce::File& settingsFile);

    // Individual patches.
    bool openSoloFolder (const juce::File& path, bool apply);
    static juce::ValueTree readSoloState (const juce::File& file);
    bool soloParametersValid (const juce::ValueTree& tree) const;
    bool applySolo (const juce::File& file);

    // Banks and the factory bank.
    bool openFactory (int index, bool apply);
    bool openNativeBank (const juce::var& bank, const juce::String& source, int index, bool apply);
    bool applyNative (int index);

    // Patch browser.
    bool openSource (const juce::File& source, bool apply);
    bool browse (int delta);
    juce::String browserLabel() const;
    void restoreBrowser();
    bool openTavuSource (const juce::File& chosen);
    bool openPrologueSource (const juce::File& chosen);

    std::atomic<bool> resetPending{false};
    juce::AudioProcessorValueTreeState apvts;
    MediaStore mediaStore;
    juce::ThreadPool threadPool{1};
    MidiCC midiCC;
    Engine engine;
    DcBlocker dcBlocker;
    SymphonicEnsemble ensemble;
    PingPongDelay pingPong;

    // The raw values the audio callback reads, looked up once at construction.
    struct EffectParameters
    {
        std::atomic<float>* chorus;
        std::atomic<float>* chorusenabled;
        std::atomic<float>* delay;
        std::atomic<float>* delayenabled;
        std::atomic<float>* feedback;
        std::atomic<float>* master;
        std::atomic<float>* time;
    };
    const EffectParameters effectParameters;

    juce::var bankPrograms;
    std::vector<BrowserItem> browserItems;
    int browserCurrent = -1;
    // Items tried past browserCurrent by consecutive failed steps in one direction, signed
    // by that direction; 0 after a successful step and after every open.
    int browserFailedSteps = 0;

    // Guards the browser members and the state tree's root properties between
    // the message thread and the host thread that saves or restores the state.
    juce::CriticalSection stateLock;

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
