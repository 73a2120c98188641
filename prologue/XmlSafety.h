#pragma once

#include <juce_core/juce_core.h>

// juce::parseXML recurses once per nesting level, so a small document nested thousands
// of levels deep exhausts the stack of the calling thread, and a numeric character
// reference "&#x" that meets the end of the text makes it read past the end of its
// buffer; invalid UTF-8 can make any text operation read past the end. Metadata read from a file is handed to the parser only when this
// walk, which follows the parser's own reading of the text step by step without building anything, finds neither problem.
struct XmlSafety
{
    // True when text is well-formed UTF-8 and juce::parseXML (text) stays within
    // maximumDepth levels of elements and inside the text. Documents with a DOCTYPE are
    // refused: their entities can expand into further elements.
    static bool canParse (const juce::String& text, int maximumDepth = 64);
};
