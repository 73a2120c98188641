// A small offline music host: loads a VST3 bundle through JUCE's plug-in
// hosting, optionally restores a saved state and sets parameters, plays notes
// from the command line, a built-in demo or a Standard MIDI File, renders
// faster than real time and writes a 24-bit WAV.

#include "common/Utf8.h"
#include "common/XmlLimits.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Printed to stdout for --help, and to stderr before a parse error.
const char* const usage = R"(usage: tavu_headless_host --plugin BUNDLE.vst3 [options]

  --list-params          print the parameters (after --state and --set) and exit
  --state FILE           restore a state before rendering: a blob saved by
                         --save-state, or the plug-in's own state (what its
                         getStateInformation returns, as a DAW project holds it)
                         (repeatable: the states are restored in the order given)
  --save-state FILE      save the plug-in's state after rendering
  --set ID=VALUE         set a parameter before rendering (repeatable); ID is the
                         parameter's ID or name, VALUE is in the parameter's own
                         units, a choice's text or index (e.g. cutoff=1200,
                         wave1=Pulse, wave1=2), or norm:X for a normalised 0..1
                         value; a value the parameter cannot take is an error
  --demo                 play a short built-in chord progression
  --notes LIST           play notes: note:start:length[:velocity],... with start
                         and length in seconds and velocity 1..127 (default 100)
  --midi FILE            play a Standard MIDI File
  --sr RATE              sample rate in Hz (default 48000)
  --block SIZE           block size in samples (default 512)
  --seconds S            length of the render in seconds (default 4)
  --out FILE             write the render as a 24-bit WAV
)";

// Prints to stderr and returns 1, the exit code of every failure after parsing.
int fail (const juce::String& message)
{
    std::cerr << "tavu_headless_host: " << message << std::endl;
    return 1;
}

// Files are resolved against the working folder as they are parsed; a default-constructed File
// means the option was not given.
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

// Walks args once, and options that take a value consume the next argument through next. The first
// bad argument stops parsing with error set; --plugin is the only required option.
bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Advances i past the value, so the outer loop does not read it again as an argument.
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
            if (!next (value))
                return false;
            target = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            return true;
        };
        // Only digits and dots pass, so a sign or exponent is rejected before the range check is
        // made.
        auto number = [&] (double& target, double minimum, double maximum)
        {
            juce::String value;
            if (!next (value))
                return false;
            if (!value.containsOnly ("0123456789.") || value.isEmpty() || value.getDoubleValue() < minimum ||
                value.getDoubleValue() > maximum)
            {
                error =
                    arg + " expects a number from " + juce::String (minimum) + " to " + juce::String (maximum) + ", not '" + value + "'";
                return false;
            }
            target = value.getDoubleValue();
            return true;
        };

        // --block is read as a double for number() and then truncated, so "512.9" gives 512.
        double block = options.blockSize;
        bool ok = true;

        if (arg == "--plugin")
            ok = file (options.plugin);
        else if (arg == "--state")
        {
            juce::File state;
            ok = file (state);
            options.statesIn.add (state);
        }
        else if (arg == "--save-state")
            ok = file (options.stateOut);
        else if (arg == "--midi")
            ok = file (options.midiFile);
        else if (arg == "--out")
            ok = file (options.out);
        else if (arg == "--notes")
            ok = next (options.notes);
        else if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--demo")
            options.demo = true;
        else if (arg == "--sr")
            ok = number (options.sampleRate, 8000.0, 384000.0);
        else if (arg == "--seconds")
            ok = number (options.seconds, 0.0, 3600.0);
        else if (arg == "--block")
        {
            ok = number (block, 1.0, 16384.0);
            options.blockSize = (int) block;
        }
        else if (arg == "--set")
        {
            juce::String value;
            ok = next (value);
            // Only a missing '=' is caught here; the key and value are looked up in run, once the
            // plug-in is loaded.
            if (ok && !value.containsChar ('='))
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

        if (!ok)
            return false;
    }

    if (options.plugin == juce::File())
    {
        error = "--plugin is required";
        return false;
    }
    return true;
}

// A state blob ("VC2!", a 32-bit length, XML text) is handed on only when its text is
// well-formed UTF-8 and parses within the limits that the plug-in keeps for its own
// state (common/XmlLimits.h).
// Returns the text's outermost tag, or nothing when the blob is not readable.
juce::String readableStateTag (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    // The blob needs the 4-byte magic and the 4-byte length, followed by at least one byte of
    // text.
    if (state.getSize() < 9 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return {};

    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // The declared length is capped at the bytes present, so a 20-byte blob that declares 100 is
    // read as 12 bytes of text.
    const auto length = juce::jmin (declared, state.getSize() - 8);
    if (length == 0)
        return {};

    // A terminated copy, so that the UTF-8 check cannot run past the text.
    juce::MemoryBlock text (length + 1, true);
    text.copyFrom (bytes + 8, 0, length);
    const auto* raw = static_cast<const char*> (text.getData());
    if (!validUtf8 (raw, length))
        return {};

    // strlen stops at the first zero byte, so any text after an embedded zero byte is not parsed.
    const auto xml = XmlLimits::parse (juce::String::fromUTF8 (raw, (int) std::strlen (raw)));
    return xml != nullptr ? xml->getTagName() : juce::String();
}

// The hosted VST3 instance's blob names the plug-in's own state "IComponent"; a plug-in
// state on its own is wrapped into that form.
constexpr const char* hostedStateTag = "VST3PluginState";

juce::MemoryBlock hostedStateFor (const juce::MemoryBlock& pluginState)
{
    // The plug-in's raw state goes in as base64 text inside an IComponent child of a
    // hostedStateTag element, and copyXmlToBinary turns that element into the blob.
    juce::XmlElement state (hostedStateTag);
    state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

// Timed MIDI events of the whole render, in seconds.
using Sequence = juce::MidiMessageSequence;

void addNote (Sequence& sequence, int note, double start, double length, int velocity)
{
    // Both events use MIDI channel 1, and the note-off comes length seconds after the note-on.
    sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), start);
    sequence.addEvent (juce::MidiMessage::noteOff (1, note), start + length);
}

void addDemo (Sequence& sequence)
{
    // C major, A minor, F major, G major: two seconds each, held for 1.6 s.
    const int chords[4][4] = {{48, 60, 64, 67}, {45, 60, 64, 69}, {41, 60, 65, 69}, {43, 59, 62, 67}};
    // The chords start at 0, 2, 4 and 6 s. At the default 4 s only the first two sound, because an
    // event at exactly the render's end falls past the last block.
    for (int c = 0; c < 4; ++c)
        for (int note : chords[c])
            addNote (sequence, note, 2.0 * c, 1.6, 96);
}

bool addNotes (Sequence& sequence, const juce::String& list, juce::String& error)
{
    // The list is split into items on commas and each item into fields on colons; an empty list
    // adds nothing.
    for (auto item : juce::StringArray::fromTokens (list, ",", ""))
    {
        item = item.trim();
        auto fields = juce::StringArray::fromTokens (item, ":", "");
        // Only digits and dots are allowed, so a negative note or start fails here. Example:
        // "60:0.5:1:80" plays note 60 from 0.5 s for 1 s at velocity 80.
        const bool numeric = fields.size() >= 3 && fields.size() <= 4 &&
                             std::all_of (fields.begin(), fields.end(),
                                          [] (const juce::String& f) { return f.isNotEmpty() && f.containsOnly ("0123456789."); });
        // The fields are read before the check below. juce::StringArray gives an empty string for
        // an index past its end, so a short item reads zeros and then fails the numeric test.
        const int note = fields[0].getIntValue();
        const double start = fields[1].getDoubleValue(), length = fields[2].getDoubleValue();
        const int velocity = fields.size() == 4 ? fields[3].getIntValue() : 100;

        if (!numeric || note > 127 || velocity < 1 || velocity > 127 || length <= 0.0)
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
    if (!stream.openedOk() || !midiFile.readFrom (stream))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return false;
    }
    // Timestamps become seconds, matching --notes and --demo. Events from every track go into the
    // one sequence, with meta events and SysEx left out.
    midiFile.convertTimestampTicksToSeconds();
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (auto* holder : *midiFile.getTrack (t))
            if (!holder->message.isMetaEvent() && !holder->message.isSysEx())
                sequence.addEvent (holder->message);
    return true;
}

juce::String hostedId (juce::AudioProcessorParameter& parameter)
{
    // A hosted parameter gives its ID; any other parameter gives its index as text.
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return juce::String (parameter.getParameterIndex());
}

// A JUCE-built VST3 names its parameters by a hash of the plug-in's own ID.
bool matches (juce::AudioProcessorParameter& parameter, const juce::String& key)
{
    const auto id = hostedId (parameter);
    // Example: the key "cutoff" matches a parameter whose ID is "cutoff", whose ID is the decimal
    // of "cutoff"'s hashCode masked to 31 bits, or whose name is "cutoff".
    const auto hash = (juce::uint32) key.hashCode() & 0x7fffffffu;
    return id == key || id == juce::String (hash) || parameter.getName (1024) == key;
}

// A plain decimal number, optionally signed.
bool isNumber (juce::String text)
{
    if (text.startsWithChar ('-') || text.startsWithChar ('+'))
        text = text.substring (1);
    // Example: "-12.5" passes, "." fails because it has no digit, and "1.2.3" fails because it has
    // two dots; an empty string fails too.
    return text.containsOnly ("0123456789.") && text.containsAnyOf ("0123456789") && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
}

// The number a parameter shows for a normalised value, without a unit after it.
juce::String shownNumber (juce::AudioProcessorParameter& parameter, float normalised)
{
    // Example: shown text "1200.0 Hz" gives "1200.0", with leading spaces trimmed first.
    return parameter.getText (normalised, 1024).trim().upToFirstOccurrenceOf (" ", false, false);
}

// What --set accepts for the parameter, for the error message.
juce::String accepted (juce::AudioProcessorParameter& parameter)
{
    // Follows the same cases as normalisedValueFor, in the same order: numeric ends, then a
    // stepped choice, then norm: alone.
    if (isNumber (shownNumber (parameter, 0.0f)) && isNumber (shownNumber (parameter, 1.0f)))
        return "a number from " + shownNumber (parameter, 0.0f) + " to " + shownNumber (parameter, 1.0f) + ", or norm:0 to norm:1";

    const int states = parameter.getNumSteps();
    if (states < 2 || states > 1024)
        return "norm:0 to norm:1";
    juce::StringArray texts;
    // Each step's text is listed at evenly spaced normalised values; with 3 steps these are 0, 0.5
    // and 1.
    for (int index = 0; index < states; ++index)
        texts.add (parameter.getText ((float) index / (float) juce::jmax (1, states - 1), 1024));
    return texts.joinIntoString (", ") + ", an index from 0 to " + juce::String (states - 1) + ", or norm:0 to norm:1";
}

// The normalised value for VALUE, or a negative number when the parameter cannot take it.
float normalisedValueFor (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    if (text.startsWith ("norm:"))
    {
        const auto number = text.fromFirstOccurrenceOf ("norm:", false, false);
        const auto value = number.getDoubleValue();
        // Example: "norm:0.25" gives 0.25, while "norm:2" or "norm:x" gives -1.
        return isNumber (number) && value >= 0.0 && value <= 1.0 ? (float) value : -1.0f;
    }

    // A parameter whose ends show as numbers takes a number between them.
    const auto lowText = shownNumber (parameter, 0.0f), highText = shownNumber (parameter, 1.0f);
    if (isNumber (lowText) && isNumber (highText))
    {
        const double low = lowText.getDoubleValue(), high = highText.getDoubleValue(), wanted = text.getDoubleValue();
        if (!isNumber (text) || wanted < juce::jmin (low, high) || wanted > juce::jmax (low, high))
            return -1.0f;

        // The parameter parses the text itself, and the result is checked against what the
        // parameter then shows.
        const auto normalised = parameter.getValueForText (text);
        if (!(normalised >= 0.0f && normalised <= 1.0f))
            return -1.0f;

        // What the parameter took, within the precision it shows (an integer takes no fraction).
        const auto shown = shownNumber (parameter, normalised);
        // Example: a shown "1200.5" has one decimal, so the tolerance is 0.05 plus 1e-4 of the
        // range, which adds 1.998 for a range of 20 to 20000. An integer shows no dot, so only the
        // range term applies.
        const int decimals = shown.containsChar ('.') ? shown.length() - 1 - shown.lastIndexOfChar ('.') : 0;
        const double tolerance = (decimals > 0 ? 0.5 * std::pow (10.0, -decimals) : 0.0) + 1.0e-4 * std::abs (high - low);
        // Gives -1 when the number shown for the result is further from the wanted number than the
        // tolerance.
        return std::abs (shown.getDoubleValue() - wanted) <= tolerance ? normalised : -1.0f;
    }

    // A choice or switch: one of its texts, or its index.
    const int states = parameter.getNumSteps();
    // A parameter with fewer than 2 or more than 1024 steps takes only norm:, as accepted()
    // reports.
    if (states < 2 || states > 1024)
        return -1.0f;
    for (int index = 0; index < states; ++index)
    {
        const auto normalised = (float) index / (float) (states - 1);
        if (parameter.getText (normalised, 1024).equalsIgnoreCase (text))
            return normalised;
    }
    // An index of up to four digits below the step count: with 3 steps, "2" gives 1.0.
    if (text.containsOnly ("0123456789") && text.isNotEmpty() && text.length() <= 4 && text.getIntValue() < states)
        return (float) text.getIntValue() / (float) (states - 1);
    return -1.0f;
}

bool applySet (juce::AudioPluginInstance& instance, const juce::String& assignment, juce::String& error)
{
    const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();

    // Only the first matching parameter, in the instance's order, is set.
    for (auto* parameter : instance.getParameters())
    {
        if (!matches (*parameter, key))
            continue;

        const auto normalised = normalisedValueFor (*parameter, text);
        if (!(normalised >= 0.0f && normalised <= 1.0f))
        {
            error = "cannot apply --set " + assignment + ": '" + parameter->getName (1024) + "' takes " + accepted (*parameter);
            return false;
        }
        // The value is set inside a begin/end gesture, so the plug-in is notified of the change.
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
    // Tab-separated columns: default is the normalised default to 4 decimals, and value is the
    // parameter's own text for its current value.
    std::cout << "index\tid\tname\tdefault\tvalue\n";
    for (auto* parameter : instance.getParameters())
        std::cout << parameter->getParameterIndex() << '\t' << hostedId (*parameter) << '\t' << parameter->getName (1024) << '\t'
                  << juce::String (parameter->getDefaultValue(), 4) << '\t' << parameter->getText (parameter->getValue(), 1024) << '\n';
    std::cout << instance.getParameters().size() << " parameters" << std::endl;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // Missing parent folders are created, and an existing file is deleted because FileOutputStream
    // appends to it.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (!stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // 24 bits per sample, no metadata. On a null writer, stream still owns the file and closes it
    // on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV at this sample rate";
        return false;
    }
    stream.release(); // the writer owns the stream now
    if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}

// Loads the plug-in, restores the states, applies --set, then either lists parameters and stops,
// or builds the MIDI, prepares, renders block by block and writes the WAV and the state.
// --list-params therefore shows values after --state and --set.
int run (const Options& options)
{
    if (!options.plugin.exists())
        return fail ("cannot load plug-in: " + options.plugin.getFullPathName() + " does not exist");

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    for (auto* format : formats.getFormats())
        format->findAllTypesForFile (types, options.plugin.getFullPathName());
    if (types.isEmpty())
        return fail ("cannot load plug-in: no VST3 plug-in found in " + options.plugin.getFullPathName());

    juce::String error;
    // Only the first type found in the bundle is loaded.
    auto instance = formats.createPluginInstance (*types[0], options.sampleRate, options.blockSize, error);
    if (instance == nullptr)
        return fail ("cannot load plug-in: " + options.plugin.getFullPathName() + ": " + error);

    std::cout << "Loaded " << instance->getName() << " (" << types[0]->pluginFormatName << ", " << types[0]->version << ")" << std::endl;

    for (const auto& stateIn : options.statesIn)
    {
        juce::MemoryBlock state;
        if (!stateIn.loadFileAsData (state))
            return fail ("cannot read state file " + stateIn.getFullPathName());
        const auto tag = readableStateTag (state);
        if (tag.isEmpty())
            return fail ("cannot restore state: " + stateIn.getFullPathName() + " is not a readable state blob");
        // A blob that already has the hosted tag goes in as it is; any other readable blob is
        // taken as the plug-in's own state and wrapped first. Each file is restored in turn, in
        // the order given.
        if (tag == hostedStateTag)
            instance->setStateInformation (state.getData(), (int) state.getSize());
        else
        {
            const auto hosted = hostedStateFor (state);
            instance->setStateInformation (hosted.getData(), (int) hosted.getSize());
        }
    }

    // The first failing assignment stops the run, and the assignments after it are not applied.
    for (const auto& assignment : options.sets)
        if (!applySet (*instance, assignment, error))
            return fail (error);

    if (options.listParams)
    {
        listParameters (*instance);
        return 0;
    }

    // Demo, notes and MIDI file may all be given. Their events merge into one sequence, which is
    // sorted by time and then has its note-ons and note-offs paired.
    Sequence sequence;
    if (options.demo)
        addDemo (sequence);
    if (options.notes.isNotEmpty() && !addNotes (sequence, options.notes, error))
        return fail (error);
    if (options.midiFile != juce::File() && !addMidiFile (sequence, options.midiFile, error))
        return fail (error);
    sequence.sort();
    sequence.updateMatchedPairs();

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    instance->prepareToPlay (options.sampleRate, options.blockSize);

    const int outputs = instance->getTotalNumOutputChannels();
    if (outputs <= 0)
        return fail ("the plug-in has no audio output");

    // Example: 4 s at 48000 Hz gives 192000 samples, rendered as 375 blocks of 512.
    const auto totalSamples = (int) std::llround (options.seconds * options.sampleRate);
    // processBlock uses one buffer for inputs and outputs, so the working buffer has room for
    // both; the render keeps at most two output channels.
    juce::AudioBuffer<float> block (juce::jmax (outputs, instance->getTotalNumInputChannels()), options.blockSize);
    juce::AudioBuffer<float> render (juce::jmin (outputs, 2), totalSamples);
    juce::MidiBuffer midi;
    int nextEvent = 0;

    for (int position = 0; position < totalSamples; position += options.blockSize)
    {
        const int samples = juce::jmin (options.blockSize, totalSamples - position);
        // The last block may be shorter; avoidReallocating keeps the same memory for it.
        block.setSize (block.getNumChannels(), samples, false, false, true);
        // The plug-in's inputs get silence, because the buffer is cleared every block.
        block.clear();
        midi.clear();

        const double blockEnd = (position + samples) / options.sampleRate;
        // nextEvent carries over between blocks, so each event is sent once, in the block that
        // holds its time.
        for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            if (message.getTimeStamp() >= blockEnd)
                break;
            // The offset is clamped to the block. Example: an event at 0.0107 s at 48000 Hz lands
            // on sample 513, which is offset 1 in the second 512-sample block.
            const auto offset = (int) std::floor (message.getTimeStamp() * options.sampleRate) - position;
            midi.addEvent (message, juce::jlimit (0, samples - 1, offset));
        }

        instance->processBlock (block, midi);

        for (int channel = 0; channel < render.getNumChannels(); ++channel)
            render.copyFrom (channel, position, block, channel, 0, samples);
    }

    instance->releaseResources();

    // The largest absolute sample over the kept channels, printed in the summary line.
    float peak = 0.0f;
    for (int channel = 0; channel < render.getNumChannels(); ++channel)
        peak = juce::jmax (peak, render.getMagnitude (channel, 0, render.getNumSamples()));

    std::cout << "Rendered " << options.seconds << " s at " << options.sampleRate << " Hz in blocks of " << options.blockSize << ", "
              << sequence.getNumEvents() << " MIDI events, peak " << juce::String (peak, 6) << std::endl;

    if (options.out != juce::File())
    {
        if (!writeWav (options.out, render, options.sampleRate, error))
            return fail (error);
        std::cout << "Wrote " << options.out.getFullPathName() << std::endl;
    }

    if (options.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        // The state is taken after rendering; an empty state counts as a failure.
        instance->getStateInformation (state);
        if (state.isEmpty() || !options.stateOut.replaceWithData (state.getData(), state.getSize()))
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

    // With no arguments, usage is printed with exit code 2; --help or -h anywhere prints it with
    // exit code 0.
    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << usage;
        return args.isEmpty() ? 2 : 0;
    }

    Options options;
    juce::String error;
    if (!parse (args, options, error))
    {
        std::cerr << usage;
        return fail (error);
    }

    // JUCE is initialised only after parsing has succeeded, and stays initialised until run
    // returns.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return run (options);
}
