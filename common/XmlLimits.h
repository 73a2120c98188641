#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// Our limits on an XML document from a file or a state, checked on the tree that JUCE's
// parser builds. The parser itself is safe on any text (cmake/juce-patches: it stops at
// 256 levels of nesting, at the end of the text and at an instruction before text, does
// not expand a DOCTYPE's entities, and makes names in linear time); what stays is ours:
// - nesting: our documents are a few levels deep; callers take 64 levels or their own
//   limit up to JUCE's 256 (a state's), which also bounds whatever walks the tree;
// - attributes on one element: a state becomes a juce::ValueTree, whose properties are
//   searched one by one as each is added, so 200,000 attributes on one element would
//   take tens of seconds (a state's root carries about 70);
// - UTF-8: only well-formed text is parsed (common/Utf8.h says why);
// - no DOCTYPE: none of our documents has one, and its entities are not expanded;
// - what a whole document may hold, where the caller asks for it: elements, attributes
//   and text. Millions of empty elements in a few megabytes made a tree of fifty times
//   their size, so these are counted by JUCE's parser as it reads
//   (cmake/juce-patches/core-xml-document-size.patch), which stops at the first one too
//   many before it builds the rest.
struct XmlLimits
{
    static constexpr int defaultMaximumDepth = 64;
    static constexpr int maxAttributesPerElement = 1024;

    // The most a document may hold in all; 0 leaves it unbounded.
    struct Size
    {
        int elements;   // text elements included
        int attributes; // on all its elements
        int textBytes;  // UTF-8 bytes of text and CDATA between elements
    };

    // A plug-in state or patch. The plug-in writes 54 elements, at most 173 attributes and
    // no text; these are some 75 and 95 times that, and a state within them restores in
    // a few milliseconds. Unknown elements are kept and saved again, so this also bounds
    // what a damaged state leaves in a project.
    static constexpr Size stateSize{4096, 16384, 65536};

    // The document that juce::parseXML makes of text, or null when the text is not
    // well-formed UTF-8, does not parse, has a DOCTYPE, or its document breaks a limit. An element at
    // nesting level n (the document element is level 1) may have children, text
    // included, while n is at most maximumDepth.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maximumDepth = defaultMaximumDepth, Size size = {});
};
