#include "common/XmlLimits.h"

#include "common/Utf8.h"

#include <cstring>
#include <utility>
#include <vector>

namespace juce
{
// Defined by cmake/juce-patches/core-xml-document-size.patch: the most elements,
// attributes and bytes of text a document that this thread parses may hold (0: no limit).
void setXmlDocumentLimits (int maximumElements, int maximumAttributes, int maximumTextBytes) noexcept;
} // namespace juce

namespace
{
// Sets the parser's limits on a document for the life of this scope.
struct ScopedDocumentSize
{
    explicit ScopedDocumentSize (XmlLimits::Size size) { juce::setXmlDocumentLimits (size.elements, size.attributes, size.textBytes); }

    ~ScopedDocumentSize() { juce::setXmlDocumentLimits (0, 0, 0); }

    ScopedDocumentSize (const ScopedDocumentSize&) = delete;
    ScopedDocumentSize& operator= (const ScopedDocumentSize&) = delete;
};

bool wellFormedUtf8 (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    return validUtf8 (raw, std::strlen (raw));
}

// True when the parser, having read a document, read a DOCTYPE first: it looks for one
// where the white space, comments and processing instructions (the XML header among
// them) at the start of the text end.
bool startsWithDocumentType (juce::String::CharPointerType text)
{
    for (;;)
    {
        text.incrementToEndOfWhitespace();

        const bool comment = text.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0;
        if (!comment && text.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) != 0)
            return text.compareUpTo (juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0;

        text += comment ? 4 : 2;
        const auto close = text.indexOf (juce::CharPointer_ASCII (comment ? "-->" : "?>"));
        if (close < 0)
            return false;
        text += close + (comment ? 3 : 2);
    }
}

// Every element within the limits; iterative, with the nesting level of each element.
bool withinLimits (const juce::XmlElement& root, int maximumDepth)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending{{&root, 1}};

    while (!pending.empty())
    {
        const auto [element, level] = pending.back();
        pending.pop_back();

        if (element->getNumAttributes() > XmlLimits::maxAttributesPerElement)
            return false;

        if (element->getFirstChildElement() != nullptr && level > maximumDepth)
            return false;

        for (auto* child = element->getFirstChildElement(); child != nullptr; child = child->getNextElement())
            pending.emplace_back (child, level + 1);
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> XmlLimits::parse (const juce::String& text, int maximumDepth, Size size)
{
    if (!wellFormedUtf8 (text))
        return {};

    std::unique_ptr<juce::XmlElement> document;
    {
        const ScopedDocumentSize bounded (size);
        document = juce::parseXML (text);
    }

    if (document == nullptr || startsWithDocumentType (text.getCharPointer()) || !withinLimits (*document, maximumDepth))
        return {};

    return document;
}
