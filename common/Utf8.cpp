#include "common/Utf8.h"

namespace
{
// The well-formed sequences by lead byte (the table of the Unicode standard): how many
// continuation bytes follow and the range of the first one, narrower where the full range
// would make an overlong form, a surrogate or a code point above U+10FFFF. The later
// continuation bytes are always 80 to BF.
struct Lead
{
    unsigned first;
    unsigned last;
    size_t extra;
    unsigned low;
    unsigned high;
};

constexpr Lead leads[] = {
    {0xc2, 0xdf, 1, 0x80, 0xbf}, // U+0080 to U+07FF
    {0xe0, 0xe0, 2, 0xa0, 0xbf}, // U+0800 to U+0FFF
    {0xe1, 0xec, 2, 0x80, 0xbf}, // U+1000 to U+CFFF
    {0xed, 0xed, 2, 0x80, 0x9f}, // U+D000 to U+D7FF, short of the surrogates
    {0xee, 0xef, 2, 0x80, 0xbf}, // U+E000 to U+FFFF
    {0xf0, 0xf0, 3, 0x90, 0xbf}, // U+10000 to U+3FFFF
    {0xf1, 0xf3, 3, 0x80, 0xbf}, // U+40000 to U+FFFFF
    {0xf4, 0xf4, 3, 0x80, 0x8f}, // U+100000 to U+10FFFF
};

const Lead* leadOf (unsigned byte)
{
    for (const auto& lead : leads)
        if (byte >= lead.first && byte <= lead.last)
            return &lead;

    return nullptr; // a continuation byte, C0, C1 or F5 to FF
}
} // namespace

bool validUtf8 (const char* text, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < size && bytes[i] != 0;)
    {
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto* lead = leadOf (bytes[i]);

        if (lead == nullptr || lead->extra > size - i - 1 || bytes[i + 1] < lead->low || bytes[i + 1] > lead->high)
            return false;

        for (size_t k = 2; k <= lead->extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += lead->extra + 1;
    }

    return true;
}
