#pragma once

// Plug-in state bytes and bank texts built to be slow to read: a huge stored report,
// millions of entities in one attribute, hundreds of thousands of children or of names. Shared by the tests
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

// Names made to fill JUCE's pool of Identifiers: count distinct attribute names, one on
// each of count children; count distinct element names; count distinct attributes on the
// root. Each also sets "patchAuthor" to "Big", which shows whether the state was taken.
inline std::string numbered (const std::string& before, size_t count, const std::string& after)
{
    std::string result;
    for (size_t i = 0; i < count; ++i)
        result += before + std::to_string (i) + after;
    return result;
}

inline std::string distinctAttributeState (const std::string& stateXml, size_t count)
{
    return editedXml (stateXml, "patchAuthor=\"Big\"", numbered ("<A a", count, "=\"1\"/>"));
}

inline std::string distinctElementState (const std::string& stateXml, size_t count)
{
    return editedXml (stateXml, "patchAuthor=\"Big\"", numbered ("<t", count, "/>"));
}

inline std::string wideRootState (const std::string& stateXml, size_t count)
{
    return editedXml (stateXml, "patchAuthor=\"Big\"" + numbered (" x", count, "=\"1\""), {});
}

// Floods of what a document may hold: count empty elements; one text element of count
// characters. Each sets "patchAuthor" to "Big" as well.
inline std::string elementFloodState (const std::string& stateXml, size_t count)
{
    return editedXml (stateXml, "patchAuthor=\"Big\"", repeated ("<A/>", count));
}

inline std::string textState (const std::string& stateXml, size_t count)
{
    return editedXml (stateXml, "patchAuthor=\"Big\"", std::string (count, 'x'));
}

// A bank whose ignored "extra" holds the given JSON value.
inline std::string bankWithExtra (const std::string& program, const std::string& extra)
{
    return "{ \"format\": \"TAVU DUVE Bank\", \"extra\": " + extra + ", \"programs\": [ " + program + " ] }";
}

// A JSON array of count copies of an item.
inline std::string jsonArray (const std::string& item, size_t count)
{
    std::string items = "[";
    items.reserve (count * (item.size() + 1) + 2);
    for (size_t i = 0; i < count; ++i)
        (items += i == 0 ? "" : ",") += item;
    return items + "]";
}

// A first "resonance" child whose value is one number of count digits, or 0.5 after count
// EM SPACEs (white space to a UTF-8 locale's character classes, not to the C locale's).
inline std::string longNumberState (const std::string& stateXml, size_t digits)
{
    return editedXml (stateXml, {}, "<PARAM id=\"resonance\" value=\"0." + repeated ("5", digits) + "\"/>");
}

inline std::string spacedNumberState (const std::string& stateXml, size_t spaces)
{
    return editedXml (stateXml, {}, "<PARAM id=\"resonance\" value=\"" + repeated ("\xe2\x80\x83", spaces) + "0.5\"/>");
}

// A bank whose ignored "extra" holds count keys: in one object, the distinct keys cycling
// through k0 ... k(distinct - 1); or spread over count objects of one key each, all distinct.
inline std::string bankWithKeysInOneObject (const std::string& program, size_t count, size_t distinct)
{
    std::string keys;
    for (size_t i = 0; i < count; ++i)
        keys += (i == 0 ? "\"k" : ", \"k") + std::to_string (i % distinct) + "\": 1";
    return "{ \"format\": \"TAVU DUVE Bank\", \"extra\": { " + keys + " }, \"programs\": [ " + program + " ] }";
}

inline std::string bankWithDistinctKeys (const std::string& program, size_t count)
{
    std::string objects;
    for (size_t i = 0; i < count; ++i)
        objects += (i == 0 ? "{ \"k" : ", { \"k") + std::to_string (i) + "\": 1 }";
    return "{ \"format\": \"TAVU DUVE Bank\", \"extra\": [ " + objects + " ], \"programs\": [ " + program + " ] }";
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
