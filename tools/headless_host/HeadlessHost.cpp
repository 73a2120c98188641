// A small offline music host: loads a VST3 bundle through JUCE's plug-in
// hosting, optionally restores a saved state and sets parameters, plays notes
// from the command line, a built-in demo or a Standard MIDI File, renders
// faster than real time and writes a 24-bit WAV.

#include "common/Utf8.h"
#include "prologue/XmlSafety.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <iostream>

namespace
{
const char* const usage = R"(usage: tavu_headless_host --plugin BUNDLE.vst3 [options]

  --list-params          print the parameters (after --state and --set) and exit
  --state FILE           restore a state blob saved by --save-state before rendering
                         (repeatable: the blobs are restored in the order given)
  --save-state FILE      save the plug-in's state after rendering
  --set ID=VALUE         set a parameter before rendering (repeatable); ID is the
                         parameter's ID or name, VALUE is in the parameter's own
                         units or text (e.g. cutoff=1200, wave1=Pulse), or
                         norm:X for a normalised 0..1 value
  --demo                 play a short built-in chord progression
  --notes LIST           play notes: note:start:length[:velocity],... with start
                         and length in seconds and velocity 1..127 (default 100)
  --midi FILE            play a Standard MIDI File
  --sr RATE              sample rate in Hz (default 48000)
  --block SIZE           block size in samples (default 512)
  --seconds S            length of the render in seconds (default 4)
  --out FILE             write the render as a 24-bit WAV
)";

int fail (const juce::String& message)
{
    std::cerr << "tavu_headless_host: " << message << std::endl;
    return 1;
}

struct Options
{
    juce::File plugin, stateOut, midiFile, out;
    juce::Array<juce::File> statesIn;
    juce::StringArray sets;
    juce::String notes;
    bool listParams = false, demo = false;
    double sampleRate = 48000.0, seconds = 4.0;
    int blockSize = 512;
};

bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto next = [&] (juce::String& value)
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto file = [&] (juce::File& target)
        {
            juce::String value;
            if (! next (value))
                return false;
            target = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            return true;
        };
        auto number = [&] (double& target, double minimum, double maximum)
        {
            juce::String value;
            if (! next (value))
                return false;
            if (! value.containsOnly ("0123456789.") || value.isEmpty()
                || value.getDoubleValue() < minimum || value.getDoubleValue() > maximum)
            {
                error = arg + " expects a number from " + juce::String (minimum) + " to " + juce::String (maximum) + ", not '" + value + "'";
                return false;
            }
            target = value.getDoubleValue();
            return true;
        };

        double block = options.blockSize;
        bool ok = true;

        if (arg == "--plugin")             ok = file (options.plugin);
        else if (arg == "--state")
        {
            juce::File state;
            ok = file (state);
            options.statesIn.add (state);
        }
        else if (arg == "--save-state")    ok = file (options.stateOut);
        else if (arg == "--midi")          ok = file (options.midiFile);
        else if (arg == "--out")           ok = file (options.out);
        else if (arg == "--notes")         ok = next (options.notes);
        else if (arg == "--list-params")   options.listParams = true;
        else if (arg == "--demo")          options.demo = true;
        else if (arg == "--sr")            ok = number (options.sampleRate, 8000.0, 384000.0);
        else if (arg == "--seconds")       ok = number (options.seconds, 0.0, 3600.0);
        else if (arg == "--block")
        {
            ok = number (block, 1.0, 16384.0);
            options.blockSize = (int) block;
        }
        else if (arg == "--set")
        {
            juce::String value;
            ok = next (value);
            if (ok && ! value.containsChar ('='))
            {
                error = "--set expects ID=VALUE, not '" + value + "'";
                return false;
            }
            options.sets.add (value);
        }
        else
        {
            error = "unknown argument '" + arg + "'";
            return false;
        }

        if (! ok)
            return false;
    }

    if (options.plugin == juce::File())
    {
        error = "--plugin is required";
        return false;
    }
    return true;
}

// JUCE's VST3 hosting parses a state blob ("VC2!", a 32-bit length, XML text) with its XML
// reader before the plug-in sees it, and that reader loops for ever or recurses past the
// stack on some damaged text. A blob is handed on only when the same safety walk that the
// plug-in runs on its own state finds its text readable (well-formed UTF-8 included).
bool readableStateBlob (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    if (state.getSize() < 9 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return false;

    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto length = juce::jmin (declared, state.getSize() - 8);
    if (length == 0)
        return false;

    // A terminated copy, so that the UTF-8 check cannot run past the text.
    juce::MemoryBlock text (length + 1, true);
    text.copyFrom (bytes + 8, 0, length);
    const auto* raw = static_cast<const char*> (text.getData());
    if (!validUtf8 (raw, length))
        return false;

    return XmlSafety::canParse (juce::String::fromUTF8 (raw, (int) std::strlen (raw)));
}

// Timed MIDI events of the whole render, in seconds.
using Sequence = juce::MidiMessageSequence;

void addNote (Sequence& sequence, int note, double start, double length, int velocity)
{
    sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), start);
    sequence.addEvent (juce::MidiMessage::noteOff (1, note), start + length);
}

void addDemo (Sequence& sequence)
{
    // C major, A minor, F major, G major: two seconds each, held for 1.6 s.
    const int chords[4][4] = { { 48, 60, 64, 67 }, { 45, 60, 64, 69 }, { 41, 60, 65, 69 }, { 43, 59, 62, 67 } };
    for (int c = 0; c < 4; ++c)
        for (int note : chords[c])
            addNote (sequence, note, 2.0 * c, 1.6, 96);
}

bool addNotes (Sequence& sequence, const juce::String& list, juce::String& error)
{
    for (auto item : juce::StringArray::fromTokens (list, ",", ""))
    {
        item = item.trim();
        auto fields = juce::StringArray::fromTokens (item, ":", "");
        const bool numeric = fields.size() >= 3 && fields.size() <= 4
                             && std::all_of (fields.begin(), fields.end(), [] (const juce::String& f)
                                             { return f.isNotEmpty() && f.containsOnly ("0123456789."); });
        const int note = fields[0].getIntValue();
        const double start = fields[1].getDoubleValue(), length = fields[2].getDoubleValue();
        const int velocity = fields.size() == 4 ? fields[3].getIntValue() : 100;

        if (! numeric || note > 127 || velocity < 1 || velocity > 127 || length <= 0.0)
        {
            error = "bad note '" + item + "' (expected note:start:length[:velocity], note 0..127, velocity 1..127, length > 0)";
            return false;
        }
        addNote (sequence, note, start, length, velocity);
    }
    return true;
}

bool addMidiFile (Sequence& sequence, const juce::File& file, juce::String& error)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    if (! stream.openedOk() || ! midiFile.readFrom (stream))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return false;
    }
    midiFile.convertTimestampTicksToSeconds();
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (auto* holder : *midiFile.getTrack (t))
            if (! holder->message.isMetaEvent() && ! holder->message.isSysEx())
                sequence.addEvent (holder->message);
    return true;
}

juce::String hostedId (juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return juce::String (parameter.getParameterIndex());
}

// A JUCE-built VST3 names its parameters by a hash of the plug-in's own ID.
bool matches (juce::AudioProcessorParameter& parameter, const juce::String& key)
{
    const auto id = hostedId (parameter);
    const auto hash = (juce::uint32) key.hashCode() & 0x7fffffffu;
    return id == key || id == juce::String (hash) || parameter.getName (1024) == key;
}

bool applySet (juce::AudioPluginInstance& instance, const juce::String& assignment, juce::String& error)
{
    const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();

    for (auto* parameter : instance.getParameters())
    {
        if (! matches (*parameter, key))
            continue;

        float normalised;
        if (text.startsWith ("norm:"))
            normalised = text.fromFirstOccurrenceOf ("norm:", false, false).getFloatValue();
        else
            normalised = parameter->getValueForText (text);

        if (! (normalised >= 0.0f && normalised <= 1.0f))
        {
            error = "value out of range in --set " + assignment;
            return false;
        }
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
        return true;
    }
    error = "no parameter '" + key + "' (see --list-params)";
    return false;
}

void listParameters (juce::AudioPluginInstance& instance)
{
    std::cout << "index\tid\tname\tdefault\tvalue\n";
    for (auto* parameter : instance.getParameters())
        std::cout << parameter->getParameterIndex() << '\t' << hostedId (*parameter) << '\t' << parameter->getName (1024)
                  << '\t' << juce::String (parameter->getDefaultValue(), 4) << '\t'
                  << parameter->getText (parameter->getValue(), 1024) << '\n';
    std::cout << instance.getParameters().size() << " parameters" << std::endl;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV at this sample rate";
        return false;
    }
    stream.release(); // the writer owns the stream now
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}

int run (const Options& options)
{
    if (! options.plugin.exists())
        return fail ("cannot load plug-in: " + options.plugin.getFullPathName() + " does not exist");

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    for (auto* format : formats.getFormats())
        format->findAllTypesForFile (types, options.plugin.getFullPathName());
    if (types.isEmpty())
        return fail ("cannot load plug-in: no VST3 plug-in found in " + options.plugin.getFullPathName());

    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], options.sampleRate, options.blockSize, error);
    if (instance == nullptr)
        return fail ("cannot load plug-in: " + options.plugin.getFullPathName() + ": " + error);

    std::cout << "Loaded " << instance->getName() << " (" << types[0]->pluginFormatName << ", " << types[0]->version << ")" << std::endl;

    for (const auto& stateIn : options.statesIn)
    {
        juce::MemoryBlock state;
        if (!stateIn.loadFileAsData (state))
            return fail ("cannot read state file " + stateIn.getFullPathName());
        if (!readableStateBlob (state))
            return fail ("cannot restore state: " + stateIn.getFullPathName() + " is not a readable state blob");
        instance->setStateInformation (state.getData(), (int) state.getSize());
    }

    for (const auto& assignment : options.sets)
        if (! applySet (*instance, assignment, error))
            return fail (error);

    if (options.listParams)
    {
        listParameters (*instance);
        return 0;
    }

    Sequence sequence;
    if (options.demo)
        addDemo (sequence);
    if (options.notes.isNotEmpty() && ! addNotes (sequence, options.notes, error))
        return fail (error);
    if (options.midiFile != juce::File() && ! addMidiFile (sequence, options.midiFile, error))
        return fail (error);
    sequence.sort();
    sequence.updateMatchedPairs();

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    instance->prepareToPlay (options.sampleRate, options.blockSize);

    const int outputs = instance->getTotalNumOutputChannels();
    if (outputs <= 0)
        return fail ("the plug-in has no audio output");

    const auto totalSamples = (int) std::llround (options.seconds * options.sampleRate);
    juce::AudioBuffer<float> block (juce::jmax (outputs, instance->getTotalNumInputChannels()), options.blockSize);
    juce::AudioBuffer<float> render (juce::jmin (outputs, 2), totalSamples);
    juce::MidiBuffer midi;
    int nextEvent = 0;

    for (int position = 0; position < totalSamples; position += options.blockSize)
    {
        const int samples = juce::jmin (options.blockSize, totalSamples - position);
        block.setSize (block.getNumChannels(), samples, false, false, true);
        block.clear();
        midi.clear();

        const double blockEnd = (position + samples) / options.sampleRate;
        for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            if (message.getTimeStamp() >= blockEnd)
                break;
            const auto offset = (int) std::floor (message.getTimeStamp() * options.sampleRate) - position;
            midi.addEvent (message, juce::jlimit (0, samples - 1, offset));
        }

        instance->processBlock (block, midi);

        for (int channel = 0; channel < render.getNumChannels(); ++channel)
            render.copyFrom (channel, position, block, channel, 0, samples);
    }

    instance->releaseResources();

    float peak = 0.0f;
    for (int channel = 0; channel < render.getNumChannels(); ++channel)
        peak = juce::jmax (peak, render.getMagnitude (channel, 0, render.getNumSamples()));

    std::cout << "Rendered " << options.seconds << " s at " << options.sampleRate << " Hz in blocks of " << options.blockSize
              << ", " << sequence.getNumEvents() << " MIDI events, peak " << juce::String (peak, 6) << std::endl;

    if (options.out != juce::File())
    {
        if (! writeWav (options.out, render, options.sampleRate, error))
            return fail (error);
        std::cout << "Wrote " << options.out.getFullPathName() << std::endl;
    }

    if (options.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        if (state.isEmpty() || ! options.stateOut.replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot save the state to " + options.stateOut.getFullPathName());
        std::cout << "Saved state (" << state.getSize() << " bytes) to " << options.stateOut.getFullPathName() << std::endl;
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << usage;
        return args.isEmpty() ? 2 : 0;
    }

    Options options;
    juce::String error;
    if (! parse (args, options, error))
    {
        std::cerr << usage;
        return fail (error);
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return run (options);
}
