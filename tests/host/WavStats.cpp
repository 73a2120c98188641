// Reads WAV files for the host tests:
//   tavu_wav_stats FILE          prints "frames channels rate peak rms"
//   tavu_wav_stats --compare A B prints the largest sample difference; exits 0 only
//                                when both files hold the same samples
#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// Opens the file through WavAudioFormat, and the reader takes ownership of the stream because of
// the true flag. Files longer than 1 << 28 frames (268,435,456) are refused along with unreadable
// ones, which keeps the int casts below in range. On failure it prints to stderr and returns
// false, leaving audio and sampleRate as they were.
bool read (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples > (juce::int64) 1 << 28)
    {
        std::cerr << "tavu_wav_stats: cannot read " << file.getFullPathName() << std::endl;
        return false;
    }
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // The buffer was sized to the reader's own channel count and length, so this one call fills
    // every channel from frame 0.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

// Relative paths resolve against the current working directory, as the host tests pass them.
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
        // Mean square over every sample of every channel: 2 channels of 100 frames give a count of
        // 200, and rms is sqrt (sum / 200).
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
        // Files of different shapes or rates exit with 1 before the sample loop, which indexes
        // both buffers with one set of bounds.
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
        // Any nonzero difference, however small, counts as a mismatch.
        return difference == 0.0f ? 0 : 1;
    }

    std::cerr << "usage: tavu_wav_stats FILE | tavu_wav_stats --compare A B" << std::endl;
    return 2;
}
