#include "common/JsonLimits.h"

#include <algorithm>
#include <vector>

namespace
{
bool isJsonSpace (char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

bool JsonLimits::withinLimits (const char* text, int maximumDepth)
{
    int depth = 0;
    char quote = 0;
    int values = 0;
    // An array has just opened: the next character that is not white space begins its
    // first item, unless it closes the array.
    bool arrayOpened = false;

    // The keys of the open objects, and which open containers are arrays, by depth.
    std::vector<int> keysAtDepth ((size_t) maximumDepth + 1, 0);
    std::vector<char> arrayAtDepth ((size_t) maximumDepth + 1, 0);

    for (auto* c = text; *c != 0; ++c)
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
                while (isJsonSpace (*next))
                    ++next;

                if (*next == ':' && (++keysAtDepth[(size_t) depth] > maxKeysPerObject || ++values > maxValues))
                    return false;
            }
            continue;
        }

        if (isJsonSpace (*c))
            continue;

        if (arrayOpened && *c != ']' && ++values > maxValues)
            return false;
        arrayOpened = false;

        if (*c == '"' || *c == '\'')
        {
            quote = *c;
        }
        else if (*c == '[' || *c == '{')
        {
            if (++depth > maximumDepth)
                return false;
            keysAtDepth[(size_t) depth] = 0;
            arrayAtDepth[(size_t) depth] = *c == '[';
            arrayOpened = *c == '[';
        }
        else if (*c == ']' || *c == '}')
        {
            depth = std::max (0, depth - 1);
        }
        else if (*c == ',' && arrayAtDepth[(size_t) depth] != 0 && ++values > maxValues)
        {
            return false;
        }
    }

    return true;
}
