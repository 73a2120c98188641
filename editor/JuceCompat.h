#pragma once

#include <juce_graphics/juce_graphics.h>

// Font construction that builds against both JUCE 7 and JUCE 8.
namespace tavu
{
inline juce::Font font (float height, bool bold)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
#else
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
#endif
}
} // namespace tavu
