#include "engine/Processor.h"
#include "library/SafeParsing.h"
#include "prologue/ProloguePatch.h"

#include <cmath>
#include <set>
#include <vector>

namespace
{
// Parameters added after the first saved states; a state without them gets their defaults.
struct MissingDefault
{
    const char* id;
    double value;
};

constexpr MissingDefault missingDefaults[] = {{"wheelcutoff", 3.0}, {"chorusenabled", 1.0}, {"delayenabled", 1.0}};

// Made once: an Identifier made from text looks the text up in JUCE's string pool, which
// for a state of hundreds of thousands of children was a good part of the restore.
const juce::Identifier& idKey()
{
    static const juce::Identifier key ("id");
    return key;
}

// The parameter's value in its own units, as a restore keeps it.
double currentValue (const juce::RangedAudioParameter& parameter)
{
    const auto value = parameter.convertFrom0to1 (parameter.getValue());
    return std::isfinite (value) ? value : parameter.convertFrom0to1 (parameter.getDefaultValue());
}

// Only the first "PARAM" child of a parameter sets it, and only with a value that is one
// finite number, which the child then holds as that number. Any other element naming a
// parameter, and every later "PARAM" child of it, is dropped (JUCE's parameter tree would
// take the first element of any type); a value that is not a finite number becomes the
// parameter's current value, so that it keeps that value as if the value were missing,
// and nothing of it is saved again.
// Returns the IDs of the parameters that keep a child.
std::set<juce::String> keepUsableParameterChildren (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree& tree)
{
    static const juce::Identifier paramType ("PARAM");
    std::set<juce::String> seen;
    std::vector<juce::ValueTree> kept;
    kept.reserve ((size_t) tree.getNumChildren());

    for (auto child : tree)
    {
        const auto id = child.getProperty (idKey()).toString();
        auto* parameter = id.isEmpty() ? nullptr : apvts.getParameter (id);

        if (parameter != nullptr)
        {
            if (!child.hasType (paramType) || !seen.insert (id).second)
                continue;

            // The parameter tree reads the text again with JUCE's reader, which takes no
            // hexadecimal form ("0x1p-2" was 0): it gets the number that was checked.
            double number = 0.0;
            const bool usable = library::parseParameterNumber (child.getProperty ("value"), number) && std::isfinite ((float) number);
            child.setProperty ("value", usable ? number : currentValue (*parameter), nullptr);
        }

        kept.push_back (child);
    }

    if (kept.size() == (size_t) tree.getNumChildren())
        return seen;

    // Rebuilt rather than thinned out: removing a child from the middle moves every later
    // one, which for a state of many dropped children took time quadratic in their number.
    // Removing them all works from the end, and appending a child without a parent is cheap.
    tree.removeAllChildren (nullptr);
    for (const auto& child : kept)
        tree.appendChild (child, nullptr);
    return seen;
}
} // namespace

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock guard (stateLock);

    auto tree = apvts.copyState();
    midiCC.store (tree);

    if (const auto asset = mediaStore.currentAsset())
    {
        tree.setProperty ("userWav", asset->wavData.toBase64Encoding(), nullptr);
        tree.setProperty ("userName", asset->name, nullptr);
    }

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    const auto xml = library::xmlFromStateBytes (data, (size_t) sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase ("RIZURIRE"))
        return;

    const juce::ScopedLock guard (stateLock);

    auto tree = juce::ValueTree::fromXml (*xml);
    // The parameters that have a child: only their "PARAM" children name parameters now,
    // so this set answers for the whole tree, which may hold any number of other children.
    auto withChild = keepUsableParameterChildren (apvts, tree);

    // Older states knew more voice modes; everything but Mono plays as Poly now.
    for (auto child : tree)
        if (child.getProperty (idKey()).toString() == "mode")
            child.setProperty ("value", (int) child.getProperty ("value") == 1 ? 1 : 0, nullptr);

    const auto wavText = tree.getProperty ("userWav").toString();
    if (wavText.isEmpty())
    {
        mediaStore.publish (nullptr);
        mediaStore.message ("No WAV loaded");
    }
    else
    {
        juce::MemoryBlock bytes;
        const bool restored = wavText.length() <= library::maxWavTextLength && library::decodeWavText (wavText, bytes) &&
                              loadBytes (bytes, tree.getProperty ("userName", "Restored WAV").toString());
        if (!restored)
        {
            mediaStore.message ("Invalid preset media");
            mediaStore.publish (nullptr);
        }
    }

    tree.removeProperty ("userWav", nullptr);
    tree.removeProperty ("userName", nullptr);

    for (const auto& missing : missingDefaults)
    {
        if (withChild.insert (missing.id).second)
        {
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", missing.id, nullptr);
            child.setProperty ("value", missing.value, nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    tree.setProperty ("importReport", englishReport (tree.getProperty ("importReport").toString()), nullptr);

    midiCC.restore (tree);

    // A parameter that the bytes do not mention keeps its current value: give it a
    // child holding that value, which JUCE's parameter tree would otherwise set to
    // the default when it adds the missing child itself.
    for (auto* base : getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter != nullptr && withChild.insert (parameter->paramID).second)
        {
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", parameter->paramID, nullptr);
            child.setProperty ("value", currentValue (*parameter), nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    apvts.replaceState (tree);
    restoreBrowser();
    resetPending.store (true);
}
