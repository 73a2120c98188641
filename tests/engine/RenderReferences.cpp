// Writes the reference renders of the render-equivalence test, one WAV per case, into the
// test's reference folder (or the folder given as the only argument), and prints the level
// of each render and its difference from the reference it replaces.

#include "RenderCases.h"

#include <iostream>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) : rendercases::referenceFolder();
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0;
    for (const auto& renderCase : rendercases::cases())
    {
        const auto audio = rendercases::render (renderCase, [] (Processor& processor, juce::AudioBuffer<float>& block,
                                                                juce::MidiBuffer& midi) { processor.processBlock (block, midi); });
        const auto file = folder.getChildFile (juce::String (renderCase.name) + ".wav");
        const auto previous = rendercases::readReference (file);

        juce::String line = juce::String (renderCase.name).paddedRight (' ', 20) + " rms " +
                            juce::String (juce::Decibels::gainToDecibels (audio.getRMSLevel (0, 0, audio.getNumSamples())), 1) + " dB";
        if (previous.getNumChannels() == 2 && previous.getNumSamples() == audio.getNumSamples())
            line << ", against the previous reference " << juce::String (rendercases::compare (audio, previous).wholeDb, 1) << " dB";

        if (!rendercases::writeReference (audio, file))
        {
            line << ": CANNOT WRITE " << file.getFullPathName();
            ++failures;
        }
        std::cout << line << "\n";
    }
    return failures == 0 ? 0 : 1;
}
