/*
 * Builds a fixed list of render cases and renders each through a fresh Processor. A case holds
 * parameter settings, an optional generated WAV and a timed list of MIDI and parameter events.
 * render seeds the voices, loads the WAV and writes the initial parameters. Then, block by block,
 * it turns the events that fall inside the block into MIDI at their offset and applies parameter
 * events at block starts, handing each block to the caller's BlockRunner. The reference helpers
 * write and read WAV files. compare measures the difference from a reference as an error-to-signal
 * ratio in dB over the whole render and per 25 ms window, and reports the worst window. cases
 * builds the list once and hands back the same static vector after that.
 */
#include "RenderCases.h"

#include "engine/Voice.h"
#include "support/SeededVoices.h"

#include <cmath>
#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

#ifndef TAVU_RENDER_REFERENCES
#error "TAVU_RENDER_REFERENCES must name the folder of the reference renders"
#endif

namespace rendercases
{
namespace
{
using Kind = Event::Kind;

Event on (int sample, int note, float velocity = 0.9f, int channel = 1)
{
    return {sample, Kind::noteOn, channel, note, velocity};
}

Event off (int sample, int note, int channel = 1)
{
    return {sample, Kind::noteOff, channel, note, 0.0f};
}

Event controller (int sample, int number, int value, int channel = 1)
{
    // The controller value travels in the float value field; render casts it back to int when it
    // builds the MIDI message.
    return {sample, Kind::controller, channel, number, (float) value};
}

Event bend (int sample, int position)
{
    // The wheel position travels in the number field and is always sent on channel 1.
    return {sample, Kind::pitchWheel, 1, position, 0.0f};
}

Event parameter (int sample, const char* id, float value)
{
    // Only a parameter event carries an id. render applies it at a block start, not at a MIDI
    // offset.
    return {sample, Kind::parameter, 1, 0, value, id};
}

std::vector<Event> chord (int sample, std::initializer_list<int> notes, float velocity = 0.9f)
{
    // Every note of the chord starts at the same sample with the same velocity.
    std::vector<Event> events;
    for (const int note : notes)
        events.push_back (on (sample, note, velocity));
    return events;
}

std::vector<Event> operator+ (std::vector<Event> a, const std::vector<Event>& b)
{
    // a arrives by value, so the caller's vector is left as it was and the joined copy is
    // returned.
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Sixteen keys three semitones apart with slightly different velocities.
std::vector<Event> sixteenKeys()
{
    std::vector<Event> events;
    // For n = 15 this gives note 36 + 45 = 81 at velocity 0.5 + 0.45 = 0.95.
    for (int n = 0; n < 16; ++n)
        events.push_back (on (0, 36 + 3 * n, 0.5f + 0.03f * (float) n));
    return events;
}

Case vpmCase (const char* name, int type, std::vector<std::pair<const char*, float>> extra = {})
{
    std::vector<std::pair<const char*, float>> parameters = {
        {"usertype", (float) type}, {"userlevel", 0.8f}, {"usershape", 0.6f}, {"osc1", 0.0f}, {"osc2", 0.0f}};
    // The extras go after the base settings. render writes parameters in list order, so an extra
    // with a base id would override it.
    parameters.insert (parameters.end(), extra.begin(), extra.end());
    // Three notes with falling velocity at samples 0, 1000 and 2000; only the first is released,
    // at 6000.
    return {name, parameters, Wav::none, {on (0, 48, 1.0f), on (1000, 55, 0.8f), on (2000, 62, 0.6f), off (6000, 48)}};
}

std::vector<Case> makeCases()
{
    std::vector<Case> all;

    // The state of a fresh instance: sixteen keys, half of them released, then four more
    // that have to take voices still releasing.
    {
        std::vector<Event> events = sixteenKeys();
        // Releases the first eight keys (36 to 57) at samples 4000, 4007, … 4049, eight samples
        // apart from each other in note number by 3.
        for (int n = 0; n < 8; ++n)
            events.push_back (off (4000 + 7 * n, 36 + 3 * n));
        // These four notes start after the eight releases, so they have to take voices that may
        // still be releasing.
        events = events + std::vector<Event>{on (6013, 60), on (6100, 64), on (6187, 67), on (6250, 71)};
        all.push_back ({"default", {}, Wav::none, events});
    }

    // All eight chord notes start at sample 0. A bend follows at 3000, then four releases from
    // 5000 to 5011.
    all.push_back ({"heaviest",
                    {{"mode", 0.0f},
                     {"depth", 0.5f},
                     {"usertype", 7.0f},
                     {"userlevel", 0.65f},
                     {"usershape", 0.6f},
                     {"wave1", 2.0f},
                     {"wave2", 2.0f},
                     {"lfodest", 0.0f},
                     {"lfoamount", 0.3f},
                     {"egpitch", 2.0f},
                     {"msustain", 0.5f},
                     {"chorusenabled", 1.0f},
                     {"chorus", 1.0f},
                     {"delayenabled", 1.0f},
                     {"delay", 0.5f},
                     {"time", 0.05f}},
                    Wav::none,
                    chord (0, {36, 43, 48, 52, 55, 60, 64, 67}) +
                        std::vector<Event>{bend (3000, 12000), off (5000, 36), off (5000, 48), off (5003, 60), off (5011, 67)}});

    all.push_back (vpmCase ("vpm-sin1", 0));
    all.push_back (vpmCase ("vpm-sin2-feedback", 1));
    all.push_back (vpmCase ("vpm-sin3", 2, {{"depth", 0.3f}})); // unison detune reaches the USER ratio
    all.push_back (vpmCase ("vpm-sin4", 3));
    all.push_back (vpmCase ("vpm-fat1", 4));
    all.push_back (vpmCase ("vpm-fat2", 5, {{"usertune", -5.0f}}));
    all.push_back (vpmCase ("vpm-air1", 6));
    all.push_back (vpmCase ("vpm-air2", 7));

    // Sample mode with a crossfading loop, at three pitches.
    all.push_back ({"wav-sample-loop",
                    {{"userengine", 1.0f},
                     {"importmode", 1.0f},
                     {"userlevel", 0.8f},
                     {"osc1", 0.0f},
                     {"osc2", 0.0f},
                     {"loop", 1.0f},
                     {"samplestart", 0.05f},
                     {"loopstart", 0.1f},
                     {"loopend", 0.16f}},
                    Wav::tone,
                    {on (0, 60), on (800, 72), on (1500, 53), off (7000, 72)}});

    // Sample mode without loop, started near the end so that the notes run out of sample.
    all.push_back ({"wav-sample-oneshot",
                    {{"userengine", 1.0f}, {"importmode", 1.0f}, {"userlevel", 0.8f}, {"osc2", 0.0f}, {"samplestart", 0.9f}},
                    Wav::tone,
                    {on (0, 60), on (400, 67), on (5000, 72)}});

    // Wavetable of 256-sample frames, crossfading between two, then moving on.
    all.push_back ({"wav-wavetable",
                    {{"userengine", 1.0f},
                     {"importmode", 0.0f},
                     {"userlevel", 0.8f},
                     {"osc1", 0.3f},
                     {"osc2", 0.0f},
                     {"cycle", 1.0f},
                     {"scan", 0.45f}},
                    Wav::frames,
                    {on (0, 45), on (300, 57), on (900, 64), parameter (4800, "scan", 0.9f)}});

    // The whole WAV as one wavetable cycle, the LFO's sine on pitch: each sample moves some
    // thousand samples through the WAV, so the least difference in pitch grows into a drift
    // of its position that the high partials make loud.
    all.push_back ({"wav-whole-cycle-lfo-pitch",
                    {{"userengine", 1.0f},
                     {"importmode", 0.0f},
                     {"cycle", 0.0f},
                     {"userlevel", 0.8f},
                     {"osc1", 0.0f},
                     {"osc2", 0.0f},
                     {"cutoff", 12000.0f},
                     {"usertune", 12.0f},
                     {"glide", 0.5f},
                     {"egpitch", 12.0f},
                     {"mattack", 0.3f},
                     {"msustain", 0.5f},
                     {"lfowave", 0.0f},
                     {"lfodest", 0.0f},
                     {"lforate", 3.0f},
                     {"lfoamount", 0.8f}},
                    Wav::highTones,
                    {on (0, 48), on (4000, 55, 0.7f), on (9000, 62, 0.6f), off (30000, 48)},
                    rendercases::blockSize,
                    48000});

    // Both effects with short notes; switched off and on again while their lines hold sound.
    all.push_back (
        {"effects",
         {{"chorus", 1.0f}, {"delay", 0.6f}, {"feedback", 0.5f}, {"time", 0.03f}, {"attack", 0.005f}, {"release", 0.02f}},
         Wav::none,
         chord (0, {48, 55, 64}) + std::vector<Event>{off (2400, 48), off (2400, 55), off (2400, 64),
                                                      parameter (4000, "chorusenabled", 0.0f), parameter (4000, "delayenabled", 0.0f),
                                                      on (4400, 67), off (5400, 67), parameter (6400, "chorusenabled", 1.0f),
                                                      parameter (6400, "delayenabled", 1.0f), parameter (8000, "chorus", 0.4f)}});

    // Mono with glide and the sub-octave, heavy drift, a pulse LFO on pitch.
    all.push_back ({"mono-glide",
                    {{"mode", 1.0f},
                     {"depth", 1.0f},
                     {"glide", 0.05f},
                     {"drift", 10.0f},
                     {"wave1", 1.0f},
                     {"lfowave", 3.0f},
                     {"lfoamount", 0.2f},
                     {"lfodest", 0.0f},
                     {"lforate", 6.0f}},
                    Wav::none,
                    {on (0, 48), on (2000, 55), on (3000, 60, 0.7f, 2), on (4000, 43), off (7000, 43)}});

    // Pulse width and cutoff modulation, key tracking, MOD EG to cutoff, wheel and bend.
    all.push_back ({"modulation",
                    {{"wave1", 2.0f},
                     {"shape1", 0.3f},
                     {"wave2", 1.0f},
                     {"lfodest", 1.0f},
                     {"lfowave", 1.0f},
                     {"lforate", 7.0f},
                     {"lfoamount", 0.8f},
                     {"keytrack", 1.0f},
                     {"egfilter", 3.0f},
                     {"msustain", 0.3f},
                     {"resonance", 0.9f},
                     {"cutoff", 800.0f}},
                    Wav::none,
                    chord (0, {40, 52, 59}) + std::vector<Event>{controller (2000, 1, 100), bend (3000, 12000),
                                                                 parameter (4800, "lfodest", 2.0f), parameter (4800, "lfowave", 2.0f)}});

    // The USER level, the LFO amount and the MOD EG pitch amount raised from 0 while notes sound:
    // the USER oscillator and the modulators keep running while they are silent.
    all.push_back ({"levels-raised",
                    {{"usertype", 7.0f}, {"userlevel", 0.0f}, {"lforate", 3.0f}, {"msustain", 0.4f}},
                    Wav::none,
                    {on (0, 50), on (700, 57), parameter (2400, "userlevel", 0.7f), parameter (3600, "lfoamount", 0.5f),
                     parameter (4800, "egpitch", 3.0f), parameter (6000, "userlevel", 0.0f)}});

    // The sample position runs on while the USER level is 0.
    all.push_back ({"wav-level-raised",
                    {{"userengine", 1.0f}, {"importmode", 1.0f}, {"userlevel", 0.0f}, {"osc2", 0.0f}},
                    Wav::tone,
                    {on (0, 60), on (500, 64), parameter (3000, "userlevel", 0.8f)}});

    // The MOD EG on pitch and cutoff, 1.5 s at blocks of 37 and 256 samples. Its references were
    // written by the engine as it was before its render loop was rewritten in chunks, which took
    // every step of both envelopes one sample at a time.
    // First half: the MOD EG reaches its sustain level 6 ms into each note and, after key-up,
    // ends its 30 ms release while the amp EG still sounds; the note at 27000 takes voice 0 again.
    // Second half (from 37888, a multiple of both block sizes): key-up during a long MOD decay
    // towards sustain 0, a short amp release, so that the MOD EG is still releasing when its
    // voice goes idle; the notes at 48000 and 50000 take both voices again.
    for (const int block : {37, 256})
    {
        // 37888 is 37 × 1024 and 256 × 148. render asserts that a parameter event lies on a block
        // boundary, so this sample must be one for both block sizes.
        const int change = 37888;
        // Both variants share every event and the 72000-sample length; only the block size passed
        // to render differs.
        all.push_back ({block == 37 ? "mod-eg-block37" : "mod-eg-block256",
                        {{"wave1", 1.0f},
                         {"osc2", 0.4f},
                         {"cutoff", 1200.0f},
                         {"resonance", 0.5f},
                         {"egpitch", 24.0f},
                         {"egfilter", 2.0f},
                         {"mattack", 0.001f},
                         {"mdecay", 0.005f},
                         {"msustain", 0.3f},
                         {"mrelease", 0.03f},
                         {"attack", 0.002f},
                         {"decay", 0.2f},
                         {"sustain", 0.7f},
                         {"release", 0.25f}},
                        Wav::none,
                        {on (0, 60), on (2000, 64), off (12000, 60), off (14000, 64), on (27000, 67), off (33000, 67),
                         parameter (change, "release", 0.05f), parameter (change, "mdecay", 1.0f), parameter (change, "msustain", 0.0f),
                         parameter (change, "mrelease", 0.8f), parameter (change, "egpitch", -24.0f), on (39000, 55), off (42000, 55),
                         on (48000, 52), on (50000, 59), off (60000, 52), off (60000, 59)},
                        block,
                        72000});
    }

    return all;
}

// Generates a mono 32-bit WAV file in memory for the given kind. No file on disk is involved, so
// the renders do not depend on outside audio.
juce::MemoryBlock wavBytes (Wav kind)
{
    juce::AudioBuffer<float> data;
    double wavRate = 44100.0;
    if (kind == Wav::highTones)
    {
        // 192000 samples at 96 kHz make 2 s. Each of the five partials has amplitude 0.15, so the
        // peak stays at or below 0.75, and the highest partial, 41300 Hz, is below the 48 kHz
        // Nyquist limit.
        wavRate = 96000.0;
        data.setSize (1, 192000);
        for (int n = 0; n < data.getNumSamples(); ++n)
        {
            const double t = n / wavRate;
            double v = 0.0;
            for (const double hz : {3100.0, 9700.0, 17300.0, 29900.0, 41300.0})
                v += 0.15 * std::sin (juce::MathConstants<double>::twoPi * hz * t);
            data.setSample (0, n, (float) v);
        }
    }
    else if (kind == Wav::tone)
    {
        // 22050 samples at 44.1 kHz make 0.5 s. The decay exp (-3t) has fallen to about 0.22 by
        // the last sample.
        data.setSize (1, 22050);
        for (int n = 0; n < data.getNumSamples(); ++n)
        {
            const double t = n / 44100.0;
            const double envelope = std::exp (-3.0 * t);
            data.setSample (0, n,
                            (float) (envelope * (0.5 * std::sin (juce::MathConstants<double>::twoPi * 261.625565 * t) +
                                                 0.25 * std::sin (juce::MathConstants<double>::twoPi * 523.25113 * t + 0.3) +
                                                 0.1 * std::sin (juce::MathConstants<double>::twoPi * 1308.1 * t))));
        }
    }
    else
    {
        // Eight frames of 256 samples. Frame k sums harmonics 1 to k + 1 at amplitude 1/h, so
        // frame 0 is a pure sine and each later frame adds one harmonic.
        data.setSize (1, 8 * 256);
        for (int frame = 0; frame < 8; ++frame)
            for (int i = 0; i < 256; ++i)
            {
                double v = 0.0;
                for (int h = 1; h <= frame + 1; ++h)
                    v += std::sin (juce::MathConstants<double>::twoPi * h * i / 256.0) / h;
                data.setSample (0, frame * 256 + i, (float) (0.5 * v));
            }
    }

    juce::MemoryBlock block;
    juce::WavAudioFormat format;
    // The writer takes ownership of the MemoryOutputStream. The false flag starts the block empty
    // rather than appending to it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), wavRate, 1, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
    // Destroying the writer finishes the WAV in block, so it must happen before block is returned.
    writer.reset();
    return block;
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range. The change is
// wrapped in a gesture, as a host edit would be. A missing id only fails the debug assertion.
void write (Processor& processor, const char* id, float value)
{
    auto* p = processor.apvts.getParameter (id);
    jassert (p != nullptr);
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (value));
    p->endChangeGesture();
}

} // namespace

const std::vector<Case>& cases()
{
    // Built on first call; every later call returns the same vector.
    static const std::vector<Case> all = makeCases();
    return all;
}

juce::AudioBuffer<float> render (const Case& renderCase, const BlockRunner& run)
{
    // A fresh processor for every render, so no voice, effect or parameter state carries over from
    // an earlier case.
    auto processor = std::make_unique<Processor>();
    const int blockLength = renderCase.blockSize;
    const int frames = renderCase.length;
    processor->prepareToPlay (sampleRate, blockLength);
    testsupport::seedVoices (*processor);

    if (renderCase.wav != Wav::none)
        processor->loadBytes (wavBytes (renderCase.wav), "render.wav");
    // Written in list order after the WAV is loaded; a later entry with the same id wins.
    for (const auto& [id, value] : renderCase.parameters)
        write (*processor, id, value);

    juce::AudioBuffer<float> out (2, frames);
    juce::AudioBuffer<float> block (2, blockLength);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // The last block may be short. For example, 72000 frames in blocks of 256 give 281 full blocks
    // (71936 samples) and one of 64.
    for (int start = 0; start < frames; start += blockLength)
    {
        const int n = juce::jmin (blockLength, frames - start);
        midi.clear();

        // Every event is scanned for every block. Events at or beyond the case's length are never
        // sent.
        for (const auto& event : renderCase.events)
        {
            if (event.kind == Kind::parameter)
            {
                // A parameter event is written before this block's MIDI is rendered, so its value
                // holds from the block's first sample. It is matched only against start, so one
                // off a boundary would never apply in a release build.
                jassert (event.sample % blockLength == 0);
                if (event.sample == start)
                    write (*processor, event.parameter, event.value);
                continue;
            }

            if (event.sample < start || event.sample >= start + n)
                continue;

            // The offset inside the current block. An event at sample 1000 with blocks of 256
            // lands at offset 1000 - 768 = 232 in the fourth block.
            const int position = event.sample - start;
            switch (event.kind)
            {
            case Kind::noteOn:
                midi.addEvent (juce::MidiMessage::noteOn (event.channel, event.number, event.value), position);
                break;
            case Kind::noteOff:
                midi.addEvent (juce::MidiMessage::noteOff (event.channel, event.number), position);
                break;
            case Kind::controller:
                midi.addEvent (juce::MidiMessage::controllerEvent (event.channel, event.number, (int) event.value), position);
                break;
            case Kind::pitchWheel:
                midi.addEvent (juce::MidiMessage::pitchWheel (event.channel, event.number), position);
                break;
            case Kind::parameter:
                break;
            }
        }

        // Resizes without reallocating, so a short last block reuses the same memory.
        block.setSize (2, n, false, false, true);
        run (*processor, block, midi);
        // Only the first n samples of each channel are copied into place in the whole output.
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }

    return out;
}

juce::File referenceFolder()
{
    return juce::File (TAVU_RENDER_REFERENCES);
}

juce::File referenceFile (const Case& renderCase)
{
    return referenceFolder().getChildFile (juce::String (renderCase.name) + ".wav");
}

// Writes audio as a 32-bit WAV at the render sample rate. It writes one channel when the two
// channels are sample-for-sample equal, and returns false if the file cannot be opened, the writer
// cannot be made, or the write fails.
bool writeReference (const juce::AudioBuffer<float>& audio, const juce::File& file)
{
    const int frames = audio.getNumSamples();
    const bool same =
        audio.getNumChannels() < 2 || std::equal (audio.getReadPointer (0), audio.getReadPointer (0) + frames, audio.getReadPointer (1));
    const int channels = same ? 1 : 2;

    // Deleted first, so the new output stream does not append to an older reference.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned) channels, 32, {}, 0));
    if (writer == nullptr)
        return false;
    // Released only after the writer exists. If createWriterFor fails, the unique_ptr still owns
    // the stream and frees it.
    stream.release(); // the writer owns it now

    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

// Returns an empty buffer when the file cannot be opened or read, or has no samples, or has more
// than two channels. A mono reference is copied into both channels, so compare always sees two.
juce::AudioBuffer<float> readReference (const juce::File& file)
{
    juce::WavAudioFormat format;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};

    // The true argument hands the stream to the reader, which deletes it along with itself.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > 2 || reader->lengthInSamples < 1)
        return {};

    const int frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio (2, frames);
    if (!reader->read (&audio, 0, frames, 0, true, true))
        return {};
    if (reader->numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, frames);
    return audio;
}

Difference compare (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& reference)
{
    constexpr int window = 1200; // 25 ms
    // Only the overlap is compared: a longer render or reference is cut to the shorter length.
    const int frames = juce::jmin (rendered.getNumSamples(), reference.getNumSamples());
    // Rounds up so a partial last window counts. 72000 frames make 60 windows, and 1000 frames
    // make one.
    const int windows = (frames + window - 1) / window;

    std::vector<double> signal ((size_t) windows, 0.0), error ((size_t) windows, 0.0);
    for (int c = 0; c < 2; ++c)
    {
        const float* r = rendered.getReadPointer (c);
        const float* ref = reference.getReadPointer (c);
        for (int n = 0; n < frames; ++n)
        {
            const double d = (double) r[n] - (double) ref[n];
            // Signal energy comes from the reference alone; the rendered output adds only to the
            // error.
            signal[(size_t) (n / window)] += (double) ref[n] * (double) ref[n];
            // A sample that is not a number counts as a full-scale error.
            error[(size_t) (n / window)] += std::isfinite (d) ? d * d : 1.0;
        }
    }

    double signalTotal = 0.0, errorTotal = 0.0;
    for (int w = 0; w < windows; ++w)
    {
        signalTotal += signal[(size_t) w];
        errorTotal += error[(size_t) w];
    }

    // The tiny offset keeps log10 away from zero. Two silent buffers give 0 dB, and an exact match
    // on a sounding reference gives a large negative value.
    auto db = [] (double e, double s) { return 10.0 * std::log10 ((e + 1.0e-30) / (s + 1.0e-30)); };

    Difference result;
    result.wholeDb = db (errorTotal, signalTotal);
    // Any real window beats -1000, so the first window replaces it. With no frames, the worst
    // stays at -1000.
    result.worstWindowDb = -1000.0;
    // Each window's signal is raised to at least 1/10000 of the average window energy, 40 dB below
    // it. A small error in a near-silent window therefore cannot report a huge ratio. For example,
    // an average window energy of 2.0 gives a floor of 2e-4.
    const double floor = 1.0e-4 * signalTotal / juce::jmax (1, windows);
    for (int w = 0; w < windows; ++w)
    {
        const double windowDb = db (error[(size_t) w], juce::jmax (signal[(size_t) w], floor));
        if (windowDb > result.worstWindowDb)
        {
            result.worstWindowDb = windowDb;
            // The window's start in samples; window 3 starts at 3600.
            result.worstWindowStart = w * window;
        }
    }
    return result;
}
} // namespace rendercases
