#pragma once

// Plug-in state bytes built to be slow to restore: a huge stored report, millions of
// entities in one attribute, hundreds of thousands of children. Shared by the tests
// (tests/library/LargeStateTests.cpp) and the benchmark (bench/LargeInputBench.cpp).
// Header-only, on JUCE and the standard library alone.

#include <juce_core/juce_core.h>
#include <string>

namespace largestates
{
// A text repeated count times.
inline std::string repeated (const std::string& text, size_t count)
{
    std::string result;
    result.reserve (text.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// Report notes in their French wording, and the English wording they become.
inline const std::string frenchNotes = "- Arpegiateur non repris. Ecarts : Low Cut non repris. ";
inline const std::string englishNotes = "- Arpeggiator is not supported. Differences: Low Cut is not supported. ";

// stateXml with an attribute added to the root element, and elements put in front of its
// first child (stateXml is a saved state's XML text on one line, without its header).
inline std::string editedXml (std::string stateXml, const std::string& attribute, const std::string& firstChildren)
{
    const auto rootEnd = stateXml.find ('>');
    const auto firstChild = stateXml.find ("<PARAM");
    stateXml.insert (firstChild, firstChildren);
    if (!attribute.empty())
        stateXml.insert (rootEnd, " " + attribute);
    return stateXml;
}

inline std::string reportState (const std::string& stateXml, size_t notes)
{
    return editedXml (stateXml, "importReport=\"" + repeated (frenchNotes, notes) + "\"", {});
}

inline std::string entityState (const std::string& stateXml, size_t entities)
{
    return editedXml (stateXml, "patchAuthor=\"" + repeated ("&amp;", entities) + "\"", {});
}

// The first element sets "cutoff" to 1000; all the others name it again.
inline std::string duplicateChildState (const std::string& stateXml, size_t children)
{
    return editedXml (stateXml, {}, "<PARAM id=\"cutoff\" value=\"1000\"/>" + repeated ("<PARAM id=\"cutoff\"/>", children));
}

inline std::string otherElementState (const std::string& stateXml, size_t children)
{
    return editedXml (stateXml, {}, repeated ("<A id=\"resonance\"/>", children));
}

inline std::string foreignChildState (const std::string& stateXml, size_t children)
{
    return editedXml (stateXml, {}, repeated ("<A id=\"x\"/>", children));
}

// The state bytes ("VC2!", the text's length, the text, a zero byte) of an XML text.
inline juce::MemoryBlock bytesOfXml (const std::string& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.flush();
    return block;
}
} // namespace largestates
