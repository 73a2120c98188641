#pragma once

#include <juce_core/juce_core.h>

// Three faults of juce::parseXML can be triggered by the text it reads: it recurses once
// per nesting level, so a small document nested thousands of levels deep exhausts the
// stack; a numeric character reference "&#x" that meets the end of the text makes it
// read past the end of its buffer; and a processing instruction followed by text inside
// an element makes it loop for ever. Invalid UTF-8 can also make any text operation read
// past the end. And names cost time in proportion to how many there are: every element
// and attribute name becomes a juce::Identifier, whose global pool keeps its names in one
// sorted array, so each new name moves all the others (20,000 distinct names take seconds,
// 200,000 minutes). Metadata read from a file is handed to the parser only when this walk,
// which follows the parser's own reading of the text step by step without building
// anything, finds none of these.
struct XmlSafety
{
    // Most attributes one element may carry (a saved state's root has about 70).
    static constexpr int maxAttributesPerElement = 1024;

    // Most distinct element and attribute names one document may use, counted together
    // (a saved state uses a few dozen).
    static constexpr int maxDistinctNames = 4096;

    // True when text is well-formed UTF-8 and juce::parseXML (text) stays within
    // maximumDepth levels of elements and inside the text, and finishes, and no element
    // has more than maxAttributesPerElement attributes nor the document more than
    // maxDistinctNames names. Documents with a DOCTYPE are refused: their entities can
    // expand into further elements.
    static bool canParse (const juce::String& text, int maximumDepth = 64);
};
