#include "library/SafeParsing.h"

#include "common/JsonLimits.h"
#include "common/Utf8.h"
#include "common/XmlLimits.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#if JUCE_MAC
#include <xlocale.h>
#endif

namespace library
{
std::unique_ptr<juce::XmlElement> xmlFromStateBytes (const void* data, size_t size)
{
    if (data == nullptr || size < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declared == 0)
        return {};

    const auto length = std::min (declared, size - 8);
    if (!validUtf8 (bytes + 8, length))
        return {};

    // A NUL-terminated copy, so that a multi-byte sequence cut off at the end of the
    // block cannot make the UTF-8 decoder read past it.
    juce::MemoryBlock text (length + 1, true);
    text.copyFrom (bytes + 8, 0, length);

    return XmlLimits::parse (juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) length), maxNestingDepth,
                             XmlLimits::stateSize);
}

juce::var parseBankText (const juce::String& text)
{
    if (!JsonLimits::withinLimits (text.toRawUTF8(), maxNestingDepth))
        return {};

    return juce::JSON::parse (text);
}

juce::var parseBankBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (size > (size_t) std::numeric_limits<int>::max())
        return {};

    // A bank reads as JUCE reads a text file (createStringFromData): UTF-16 after its
    // byte-order mark, UTF-8, and bytes that are not UTF-8 as Windows-1252. What JUCE's
    // test lets through as UTF-8 (overlong forms, encoded surrogates) must be well-formed
    // UTF-8, since the String made of it holds U+FFFD in their place; and a zero (a zero
    // unit in UTF-16, whose units come in whole pairs of bytes) would end the text early,
    // hiding whatever follows it.
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) ||
                                     juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));
    if (utf16)
    {
        if (size % 2 != 0)
            return {};
        for (size_t i = 2; i < size; i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0)
                return {};
    }
    else if (std::memchr (bytes, 0, size) != nullptr ||
             (juce::CharPointer_UTF8::isValidString (bytes, (int) size) && !validUtf8 (bytes, size)))
    {
        return {};
    }

    return parseBankText (juce::String::createStringFromData (bytes, (int) size));
}

bool decodeWavText (const juce::String& text, juce::MemoryBlock& out)
{
    const int dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;

    // The byte count is read as MemoryBlock::fromBase64Encoding reads it (white space,
    // an optional minus, digits), but refused before it can become an allocation.
    const auto prefix = text.substring (0, dot).trimStart();
    auto count = prefix.getCharPointer();
    const bool negative = *count == '-';
    if (negative)
        ++count;

    juce::int64 value = 0;
    for (auto c = *count; c >= '0' && c <= '9'; c = *++count)
    {
        value = value * 10 + (c - '0');
        if (value > maxWavTextLength)
            return false;
    }

    if (negative && value > 0)
        return false;

    // Text that ends before the announced count would decode with the rest left as zeros:
    // every byte needs its 8 bits in 6-bit groups (the characters JUCE's decoder takes).
    juce::int64 groups = 0;
    for (auto c = text.getCharPointer() + dot + 1; !c.isEmpty(); ++c)
        if (juce::isPositiveAndBelow ((int) *c - 43, 80))
            ++groups;

    if (groups * 6 < value * 8)
        return false;

    return out.fromBase64Encoding (text);
}

bool parseParameterNumber (const juce::var& value, double& out)
{
    const auto text = value.toString().trim().toStdString();
    if (text.empty())
        return false;

    // strtod reads after the process's locale, which the host sets: under de_DE it
    // stopped at the point of "1234.5" and took "1234,5". The C locale's reads the same
    // forms everywhere (made once; the C locale never needs loading).
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double number = strtod_l (text.c_str(), &end, cLocale);
    if (end == text.c_str() || *end != '\0' || !std::isfinite (number))
        return false;

    out = number;
    return true;
}
} // namespace library
