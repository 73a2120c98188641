// Reads what the host tests need to look at:
//   tavu_host_probe FILE             prints "frames channels rate peak rms" of a WAV
//   tavu_host_probe --compare A B    prints the largest sample difference of two WAVs;
//                                    exits 0 only when both hold the same samples
//   tavu_host_probe --lv2-state TTL ID
//                                    prints parameter ID's value from the plug-in state
//                                    that an LV2 host saved in a state.ttl
#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
bool read (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? wav.createReaderFor (stream.release(), true) : nullptr);
    if (reader == nullptr || reader->lengthInSamples > (juce::int64) 1 << 28)
    {
        std::cerr << "tavu_host_probe: cannot read " << file.getFullPathName() << std::endl;
        return false;
    }
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

juce::File argFile (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path));
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc == 2)
    {
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        if (! read (argFile (argv[1]), audio, rate))
            return 1;

        float peak = 0.0f;
        double sum = 0.0;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            peak = juce::jmax (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));
            for (int i = 0; i < audio.getNumSamples(); ++i)
                sum += (double) audio.getSample (channel, i) * audio.getSample (channel, i);
        }
        const auto count = (double) audio.getNumSamples() * juce::jmax (1, audio.getNumChannels());
        std::cout << audio.getNumSamples() << ' ' << audio.getNumChannels() << ' ' << rate << ' '
                  << juce::String (peak, 7) << ' ' << juce::String (std::sqrt (sum / count), 7) << std::endl;
        return 0;
    }

    if (argc == 4 && juce::String (argv[1]) == "--compare")
    {
        juce::AudioBuffer<float> a, b;
        double rateA = 0.0, rateB = 0.0;
        if (! read (argFile (argv[2]), a, rateA) || ! read (argFile (argv[3]), b, rateB))
            return 1;
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples() || rateA != rateB)
        {
            std::cout << "different shapes: " << a.getNumSamples() << 'x' << a.getNumChannels() << " vs "
                      << b.getNumSamples() << 'x' << b.getNumChannels() << std::endl;
            return 1;
        }
        float difference = 0.0f;
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                difference = juce::jmax (difference, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
        std::cout << juce::String (difference, 9) << std::endl;
        return difference == 0.0f ? 0 : 1;
    }

    if (argc == 4 && juce::String (argv[1]) == "--lv2-state")
    {
        // The state is one string property: the plug-in's state bytes in JUCE's base-64 form.
        const auto text = argFile (argv[2]).loadFileAsString();
        const auto start = text.indexOf (":StateString> \"");
        const auto encoded = text.substring (start + 15).upToFirstOccurrenceOf ("\"", false, false);
        juce::MemoryBlock bytes;
        if (start < 0 || ! bytes.fromBase64Encoding (encoded) || bytes.getSize() < 9
            || std::memcmp (bytes.getData(), "VC2!", 4) != 0)
        {
            std::cerr << "tavu_host_probe: no plug-in state in " << argv[2] << std::endl;
            return 1;
        }
        const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 8,
                                                                 (int) bytes.getSize() - 8));
        if (xml != nullptr)
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == juce::String (argv[3]))
                {
                    std::cout << param->getStringAttribute ("value") << std::endl;
                    return 0;
                }
        std::cerr << "tavu_host_probe: no parameter " << argv[3] << " in the state" << std::endl;
        return 1;
    }

    std::cerr << "usage: tavu_host_probe FILE | --compare A B | --lv2-state TTL ID" << std::endl;
    return 2;
}
