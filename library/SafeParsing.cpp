#include "library/SafeParsing.h"

#include "common/Utf8.h"
#include "common/XmlLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// Past the digits of a run, counting those after its leading zeros (which JUCE's
// readers skip without accumulating them).
const char* skipDigits (const char* c, int& significant)
{
    while (*c == '0')
        ++c;
    for (significant = 0; isDigit (*c); ++c)
        ++significant;
    return c;
}

// The end of the number that starts at c, or null when JUCE's JSON reader would overflow
// reading it: it gathers the integer digits into a 64-bit integer (18 significant digits
// always fit) and the exponent digits into an int (9 always fit).
const char* endOfSafeNumber (const char* c)
{
    int significant = 0;
    c = skipDigits (c, significant);
    if (significant > 18)
        return nullptr;

    if (*c == '.')
        for (++c; isDigit (*c); ++c)
        {
        }

    if (*c == 'e' || *c == 'E')
    {
        ++c;
        if (*c == '+' || *c == '-')
            ++c;
        c = skipDigits (c, significant);
        if (significant > 9)
            return nullptr;
    }

    return c;
}
} // namespace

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

    return XmlLimits::parse (juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) length), maxNestingDepth);
}

juce::var parseBankText (const juce::String& text)
{
    if (!validUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};

    int depth = 0;
    char quote = 0;
    const char* stringStart = nullptr;

    // Object keys become juce::Identifiers and each object's keys are searched one by one
    // as they are added: the keys of the open objects, by depth, and every key seen (as
    // written: escapes that spell one key two ways count twice, which only refuses sooner).
    std::vector<int> keysAtDepth ((size_t) maxNestingDepth + 1, 0);
    std::unordered_set<std::string_view> keys;

    for (auto* c = text.toRawUTF8(); *c != 0; ++c)
    {
        if (quote != 0)
        {
            if (*c == '\\' && c[1] != 0)
            {
                ++c;
            }
            else if (*c == quote)
            {
                quote = 0;

                auto* next = c + 1;
                while (*next == ' ' || (*next >= '\t' && *next <= '\r'))
                    ++next;

                if (*next == ':')
                {
                    if (++keysAtDepth[(size_t) depth] > maxKeysPerObject)
                        return {};

                    keys.insert (std::string_view (stringStart, (size_t) (c - stringStart)));
                    if ((int) keys.size() > maxDistinctKeys)
                        return {};
                }
            }
        }
        else if (*c == '"' || *c == '\'')
        {
            quote = *c;
            stringStart = c + 1;
        }
        else if (*c == '[' || *c == '{')
        {
            if (++depth > maxNestingDepth)
                return {};
            keysAtDepth[(size_t) depth] = 0;
        }
        else if (*c == ']' || *c == '}')
        {
            depth = std::max (0, depth - 1);
        }
        else if (*c == '-')
        {
            // JUCE's reader takes whatever follows the minus (after white space) as the
            // first digit, so "-z" would start a number at 74.
            while (*(c + 1) == ' ' || (*(c + 1) >= '\t' && *(c + 1) <= '\r'))
                ++c;
            if (!isDigit (*(c + 1)))
                return {};
        }
        else if (isDigit (*c))
        {
            c = endOfSafeNumber (c);
            if (c == nullptr)
                return {};
            --c;
        }
    }

    return juce::JSON::parse (text);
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

    char* end = nullptr;
    const double number = std::strtod (text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite (number))
        return false;

    out = number;
    return true;
}
} // namespace library
