#pragma once

#include <juce_core/juce_core.h>

// Three faults of juce::parseXML can be triggered by the text it reads: it recurses once
// per nesting level, so a small document nested thousands of levels deep exhausts the
// stack; a numeric character reference "&#x" that meets the end of the text makes it
// read past the end of its buffer; and a processing instruction followed by text inside
// an element makes it loop for ever. Invalid UTF-8 can also make any text operation read
// past the end. Metadata read from a file is handed to the parser only when this walk,
// which follows the parser's own reading of the text step by step without building
// anything, finds none of these.
struct XmlSafety
{
    // True when text is well-formed UTF-8 and juce::parseXML (text) stays within
    // maximumDepth levels of elements and inside the text, and finishes. Documents with
    // a DOCTYPE are refused: their entities can expand into further elements.
    static bool canParse (const juce::String& text, int maximumDepth = 64);
};
