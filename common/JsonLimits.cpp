#include "common/JsonLimits.h"

#include <algorithm>
#include <vector>

bool JsonLimits::withinLimits (const char* text, int maximumDepth)
{
    int depth = 0;
    char quote = 0;

    // The keys of the open objects, by depth.
    std::vector<int> keysAtDepth ((size_t) maximumDepth + 1, 0);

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
                while (*next == ' ' || (*next >= '\t' && *next <= '\r'))
                    ++next;

                if (*next == ':' && ++keysAtDepth[(size_t) depth] > maxKeysPerObject)
                    return false;
            }
        }
        else if (*c == '"' || *c == '\'')
        {
            quote = *c;
        }
        else if (*c == '[' || *c == '{')
        {
            if (++depth > maximumDepth)
                return false;
            keysAtDepth[(size_t) depth] = 0;
        }
        else if (*c == ']' || *c == '}')
        {
            depth = std::max (0, depth - 1);
        }
    }

    return true;
}
