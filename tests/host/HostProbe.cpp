// Reads what the host tests need to look at:
//   tavu_host_probe FILE             prints "frames channels rate peak rms" of a WAV
//   tavu_host_probe --brightness FILE
//                                    prints the rms of the first difference over the rms
//                                    of the signal (about 2 pi f / rate for a sine of f Hz):
//                                    a measure of the spectral balance that does not
//                                    depend on the level
//   tavu_host_probe --compare A B    prints the largest sample difference of two WAVs;
//                                    exits 0 only when both hold the same samples
//   tavu_host_probe --lv2-state TTL ID
//                                    prints parameter ID's value from the plug-in state
//                                    that an LV2 host saved in a state.ttl
//   tavu_host_probe --flip-vst3-private-size IN OUT BIT
//                                    copies a state blob saved by the headless host with
//                                    one bit flipped in the size of the JUCE private data
//                                    at the end of the plug-in's VST3 chunk
#include <iostream>
#include <juce_audio_formats/juce_audio_formats.h>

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
        if (!read (argFile (argv[1]), audio, rate))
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
        std::cout << audio.getNumSamples() << ' ' << audio.getNumChannels() << ' ' << rate << ' ' << juce::String (peak, 7) << ' '
                  << juce::String (std::sqrt (sum / count), 7) << std::endl;
        return 0;
    }

    if (argc == 3 && juce::String (argv[1]) == "--brightness")
    {
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        if (!read (argFile (argv[2]), audio, rate))
            return 1;
        double sum = 0.0, differences = 0.0;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto* x = audio.getReadPointer (channel);
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                sum += (double) x[i] * x[i];
                if (i > 0)
                    differences += ((double) x[i] - x[i - 1]) * ((double) x[i] - x[i - 1]);
            }
        }
        if (sum <= 0.0)
        {
            std::cerr << "tavu_host_probe: " << argv[2] << " is silent" << std::endl;
            return 1;
        }
        std::cout << juce::String (std::sqrt (differences / sum), 7) << std::endl;
        return 0;
    }

    if (argc == 4 && juce::String (argv[1]) == "--compare")
    {
        juce::AudioBuffer<float> a, b;
        double rateA = 0.0, rateB = 0.0;
        if (!read (argFile (argv[2]), a, rateA) || !read (argFile (argv[3]), b, rateB))
            return 1;
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples() || rateA != rateB)
        {
            std::cout << "different shapes: " << a.getNumSamples() << 'x' << a.getNumChannels() << " vs " << b.getNumSamples() << 'x'
                      << b.getNumChannels() << std::endl;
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
        if (start < 0 || !bytes.fromBase64Encoding (encoded) || bytes.getSize() < 9 || std::memcmp (bytes.getData(), "VC2!", 4) != 0)
        {
            std::cerr << "tavu_host_probe: no plug-in state in " << argv[2] << std::endl;
            return 1;
        }
        const auto xml =
            juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 8, (int) bytes.getSize() - 8));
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

    if (argc == 5 && juce::String (argv[1]) == "--flip-vst3-private-size")
    {
        // The host's blob holds the component's chunk as JUCE base-64 text in <IComponent>;
        // the chunk ends with the 64-bit little-endian private size and "JUCEPrivateData".
        const auto bit = juce::String (argv[4]).getIntValue();
        juce::MemoryBlock blob;
        if (!argFile (argv[2]).loadFileAsData (blob) || bit < 0 || bit > 63)
        {
            std::cerr << "tavu_host_probe: cannot read " << argv[2] << " or bad bit " << argv[4] << std::endl;
            return 1;
        }
        std::string bytes (static_cast<const char*> (blob.getData()), blob.getSize());
        const std::string open = "<IComponent>", close = "</IComponent>";
        const auto start = bytes.find (open), end = bytes.find (close);
        juce::MemoryBlock chunk;
        const juce::String magic ("JUCEPrivateData");
        const auto magicSize = (size_t) magic.length();
        if (start == std::string::npos || end == std::string::npos || end < start ||
            !chunk.fromBase64Encoding (bytes.substr (start + open.size(), end - start - open.size())) || chunk.getSize() < magicSize + 16 ||
            std::memcmp (static_cast<const char*> (chunk.getData()) + chunk.getSize() - magicSize, magic.toRawUTF8(), magicSize) != 0)
        {
            std::cerr << "tavu_host_probe: no JUCE VST3 chunk with private data in " << argv[2] << std::endl;
            return 1;
        }
        auto* field = static_cast<char*> (chunk.getData()) + chunk.getSize() - magicSize - 8;
        const auto before = juce::ByteOrder::littleEndianInt64 (field);
        const auto after = before ^ ((juce::uint64) 1 << bit);
        for (int i = 0; i < 8; ++i)
            field[i] = (char) ((after >> (8 * i)) & 0xff);

        // Same byte count, so the same text length: the blob's own length field stays right.
        const auto encoded = chunk.toBase64Encoding().toStdString();
        if (encoded.size() != end - start - open.size())
            return 1;
        bytes.replace (start + open.size(), encoded.size(), encoded);
        if (!argFile (argv[3]).replaceWithData (bytes.data(), bytes.size()))
            return 1;
        std::cout << "chunk " << chunk.getSize() << " bytes, private size " << before << " -> " << after << std::endl;
        return 0;
    }

    std::cerr
        << "usage: tavu_host_probe FILE | --brightness FILE | --compare A B | --lv2-state TTL ID | --flip-vst3-private-size IN OUT BIT"
        << std::endl;
    return 2;
}
