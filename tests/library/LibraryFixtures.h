#pragma once

#include "engine/Processor.h"
#include "support/PrivateFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <map>
#include <utility>
#include <vector>

namespace libtest
{
// A fresh folder inside the process's private folder, removed with its contents.
struct TempFolder
{
    TempFolder() : folder (testsupport::freshFolder ("library")) {}

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    juce::File folder;
};

// Characters of the tree's names and property texts: about the size of its XML.
inline size_t textSize (const juce::ValueTree& tree)
{
    size_t size = 64 + (size_t) tree.getType().toString().length();
    for (int i = 0; i < tree.getNumProperties(); ++i)
        size += 8 + (size_t) tree.getPropertyName (i).toString().length() + (size_t) tree[tree.getPropertyName (i)].toString().length();
    for (const auto& child : tree)
        size += textSize (child);
    return size;
}

inline juce::MemoryBlock stateBytes (const juce::ValueTree& tree)
{
    // Sized up front: JUCE's stream grows a block by at most 1 MB at a time, which made
    // writing a 25 MB text the slowest step of the sanitizer builds' tests.
    juce::MemoryBlock block (textSize (tree));
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

inline juce::ValueTree treeFromBytes (const juce::MemoryBlock& block)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

// The file names of the processor's browser list, in order.
inline juce::StringArray itemNames (const Processor& processor)
{
    juce::StringArray names;
    for (const auto& item : processor.browserItems)
        names.add (item.file.getFileName());
    return names;
}

inline juce::ValueTree savedState (Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return treeFromBytes (block);
}

inline void restore (Processor& processor, const juce::ValueTree& tree)
{
    const auto block = stateBytes (tree);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A patch tree: the given (id, value text) children as "PARAM" elements.
inline juce::ValueTree patchTree (const std::vector<std::pair<juce::String, juce::String>>& values)
{
    juce::ValueTree tree ("RIZURIRE");
    for (const auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

inline juce::File writePatch (const juce::File& file, const juce::ValueTree& tree)
{
    const auto block = stateBytes (tree);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

inline juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

// A 16-bit WAV file of the given length: a quiet ramp, so that the mono mix is easy to predict.
inline juce::MemoryBlock wavBytes (int frames, double sampleRate = 44100.0, int channels = 1)
{
    juce::MemoryBlock block;
    {
        auto* stream = new juce::MemoryOutputStream (block, false);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, sampleRate, (unsigned int) channels, 16, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }

        juce::AudioBuffer<float> buffer (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < frames; ++n)
                buffer.setSample (c, n, 0.25f * (float) (n % 100) / 100.0f);
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return block;
}

inline float value (Processor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

inline void set (Processor& processor, const char* id, float newValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (newValue));
}

inline float defaultOf (Processor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

inline juce::String status (Processor& processor)
{
    return processor.mediaStore.messageCopy();
}

inline juce::String property (Processor& processor, const char* key)
{
    return processor.apvts.state.getProperty (key).toString();
}

// A bank program as JSON text with the given "parameters" members (raw JSON).
inline juce::String programJson (const juce::String& name, const juce::String& parameters,
                                 const juce::String& extra = ", \"author\": \"Ann\", \"category\": \"Pad\"")
{
    return "{ \"name\": " + juce::JSON::toString (name) + extra + ", \"parameters\": { " + parameters + " } }";
}

inline juce::String bankJson (const juce::StringArray& programs, const juce::String& format = "TAVU DUVE Bank")
{
    return "{ \"format\": " + juce::JSON::toString (format) + ", \"version\": 1, \"name\": \"Test\", \"author\": \"Ann\", " +
           "\"programs\": [ " + programs.joinIntoString (", ") + " ] }";
}

// A bank of count programs named P1, P2, ... each setting its cutoff to 100 * its number.
inline juce::String simpleBank (int count)
{
    juce::StringArray programs;
    for (int k = 1; k <= count; ++k)
        programs.add (programJson ("P" + juce::String (k), "\"cutoff\": " + juce::String (100 * k)));
    return bankJson (programs);
}

// A processor with the test's own copy of a sound set-up: a WAV asset published directly.
inline void publishAsset (Processor& processor, const juce::String& name)
{
    auto asset = std::make_shared<UserAsset>();
    asset->buffer.setSize (1, 64);
    asset->buffer.clear();
    asset->name = name;
    processor.mediaStore.publish (std::move (asset));
}
} // namespace libtest
