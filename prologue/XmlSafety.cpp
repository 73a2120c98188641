/*
 * Decides, before juce::XmlDocument is given a text, whether parsing it would stay within the
 * text, within a nesting depth and a count of distinct names, and would end. canParse refuses text
 * that is not valid UTF-8, then XmlWalk follows the parser's steps over the same characters. Its
 * members share one input pointer, the outOfData flag, the depth and the set of names; any member
 * finding a hazard clears safe, which every loop checks in order to stop. A DOCTYPE is refused
 * outright, and the answer is the value of safe once the walk ends.
 */
#include "prologue/XmlSafety.h"

#include "common/Utf8.h"

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace
{
using Pointer = juce::String::CharPointerType;

// Follows juce::XmlDocument's reading of a document. Each member mirrors the parser
// function of the same name; the parser's own recursion is kept, but stopped at the
// depth limit, so this walk itself stays shallow.
class XmlWalk
{
public:
    // input points into text, so the String must outlive the walk; canParse keeps it alive.
    XmlWalk (const juce::String& text, int limit) : input (text.getCharPointer()), maximumDepth (limit) {}

    bool parseDocument()
    {
        // An empty text gives the parser nothing to read.
        if (input.isEmpty())
            return true;

        // parseHeader
        skipNextWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));
            // With no "?>" the walk ends here and nothing after the header is walked.
            if (headerEnd.isEmpty())
                return true;

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        // Any document with a DOCTYPE is refused.
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return false;

        readNextElement (true);
        // The answer depends only on safe, not on whether a root element was found.
        return safe;
    }

private:
    static bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static Pointer findEndOfToken (Pointer p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;
        return p;
    }

    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();
        // At the terminator the pointer is stepped back, so later reads see 0 again instead of
        // going past the end.
        if (c == 0)
        {
            outOfData = true;
            --input;
        }
        return c;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            // Whitespace, comments and processing instructions are skipped in any order; an
            // unclosed one sets outOfData with input left just past its opening.
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }

            if (*input == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));
                    if (closeComment < 0)
                    {
                        outOfData = true;
                        break;
                    }
                    input += closeComment + 3;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    const auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));
                    if (closeBracket < 0)
                    {
                        outOfData = true;
                        break;
                    }
                    input += closeBracket + 2;
                    continue;
                }
            }

            break;
        }
    }

    // Returns the expanded text only where the parser would look at it (an unknown entity).
    juce::String readEntity()
    {
        // Steps over the '&'.
        ++input;

        // Built-in entities match ignoring case and are consumed with no text to look at.
        for (const char* builtIn : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            const int length = (int) std::strlen (builtIn);
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (builtIn), length) == 0)
            {
                input += length;
                return {};
            }
        }

        if (*input == '#')
        {
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;

                // Reads hex digits until ';', a non-hex character or the ninth digit.
                while (input[0] != ';')
                {
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                        break;
                    ++input;
                }

                // The parser steps over this character unconditionally, even over the end.
                if (*input == 0)
                {
                    safe = false;
                    outOfData = true;
                    return {};
                }
                // Steps over whatever stopped the loop: the ';' or the first character that ended
                // it.
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;

                // Up to 12 characters before ';'; a terminator ends the entity without stepping.
                for (;;)
                {
                    const auto firstChar = input[0];
                    if (firstChar == 0)
                        return {};
                    if (firstChar == ';')
                        break;
                    if (++numChars > 12)
                        break;
                    ++input;
                }

                // Steps over the ';', or over the 13th character when the count ran out.
                ++input;
            }

            // After '#' with neither 'x' nor a digit, input stays just past the '#'.
            return {};
        }

        const auto nameStart = input;
        // An unknown name runs to the next ';' anywhere ahead: for "&<b/>;" the text "<b/>" is
        // returned.
        const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');
        if (closingSemiColon < 0)
        {
            outOfData = true;
            return {};
        }

        input += closingSemiColon + 1;
        return juce::String (nameStart, (size_t) closingSemiColon);
    }

    void readQuotedString()
    {
        // The opening quote; only the same character closes the string.
        const auto quote = readNextChar();

        while (!outOfData && safe)
        {
            const auto c = readNextChar();
            if (c == quote)
                break;

            // Steps back so the character just read is looked at again by the branch below.
            --input;

            if (c == '&')
            {
                readEntity();
            }
            else
            {
                for (;;)
                {
                    const auto character = *input;
                    if (character == quote)
                    {
                        ++input;
                        return;
                    }
                    if (character == '&')
                        break;
                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }
                    ++input;
                }
            }
        }
    }

    // False where the parser would return no element.
    bool readNextElement (bool alsoParseSubElements)
    {
        skipNextWhiteSpace();
        if (outOfData || !safe)
            return false;

        if (*input != '<')
            return false;

        ++input;
        auto endOfToken = findEndOfToken (input);
        // A tag with no name at once gets one more try after skipping whitespace.
        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);
            if (endOfToken == input)
                return false;
        }
        // The element name is counted before anything else is read.
        if (!addName (input, endOfToken))
            return false;
        input = endOfToken;

        for (int attributes = 0;;)
        {
            skipNextWhiteSpace();
            if (!safe)
                return false;

            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                break;
            }

            if (c == '>')
            {
                ++input;
                if (alsoParseSubElements)
                {
                    // Depth rises only while children are read: with limit 2, "<a><b/></a>"
                    // passes, but "<a><b><c>" reaches depth 3 and is refused.
                    if (++depth > maximumDepth)
                    {
                        safe = false;
                        return false;
                    }
                    readChildElements();
                    --depth;
                }
                break;
            }

            if (isIdentifierChar (c))
            {
                const auto attributeNameEnd = findEndOfToken (input);
                if (attributeNameEnd != input)
                {
                    // A name beyond the per-element attribute limit or the distinct-name limit
                    // marks the text unsafe.
                    if (++attributes > XmlSafety::maxAttributesPerElement || !addName (input, attributeNameEnd))
                    {
                        safe = false;
                        return false;
                    }
                    input = attributeNameEnd;
                    skipNextWhiteSpace();

                    if (readNextChar() == '=')
                    {
                        skipNextWhiteSpace();
                        const auto nextChar = *input;
                        if (nextChar == '"' || nextChar == '\'')
                        {
                            readQuotedString();
                            continue;
                        }
                    }
                    else
                    {
                        // Any character other than '=' after an attribute name ends the element
                        // there, as the parser returns it at that point.
                        return true;
                    }
                }
            }

            // Any other character, or '=' without a quote, ends the attribute scan and yields the
            // element.
            break;
        }

        return true;
    }

    void readChildElements()
    {
        for (;;)
        {
            if (!safe)
                return;

            // Kept so that text is read from before its leading whitespace.
            const auto preWhitespaceInput = input;
            skipNextWhiteSpace();

            if (outOfData)
                break;

            if (*input == '<')
            {
                const auto c1 = input[1];

                if (c1 == '/')
                {
                    // A closing tag ends the children whatever name it holds; an unclosed one
                    // leaves input at its '<'.
                    const auto closeTag = input.indexOf ((juce::juce_wchar) '>');
                    if (closeTag >= 0)
                        input += closeTag + 1;
                    break;
                }

                if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    // Steps over "<![CDATA[", nine characters, then skips to "]]>" or the end.
                    input += 9;
                    for (;;)
                    {
                        const auto c0 = *input;
                        if (c0 == 0)
                        {
                            outOfData = true;
                            break;
                        }
                        if (c0 == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }
                        ++input;
                    }
                }
                else if (!readNextElement (true))
                {
                    break;
                }
            }
            else
            {
                // Text is read from before the whitespace skipped above.
                input = preWhitespaceInput;
                if (!readCharacterBlock())
                    return;

                // A processing instruction followed by text: the parser skips the
                // instruction, finds text, goes back to read it from before the
                // instruction, stops at its '<' at once, and starts again for ever.
                if (input == preWhitespaceInput)
                {
                    safe = false;
                    return;
                }
            }
        }
    }

    // False where the parser returns from readChildElements in the middle of a text block.
    bool readCharacterBlock()
    {
        for (;;)
        {
            if (!safe)
                return false;

            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));
                    if (closeComment < 0)
                    {
                        outOfData = true;
                        return false;
                    }
                    input += closeComment + 3;
                    continue;
                }
                return true;
            }

            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
            {
                const auto entity = readEntity();

                // The parser reads an unknown entity that looks like markup as elements.
                if (entity.startsWithChar ('<') && entity[1] != 0)
                {
                    const auto oldInput = input;
                    const auto oldOutOfData = outOfData;
                    // The entity text is walked as markup and input and outOfData restored
                    // afterwards; the entity String lives only in this block, so addName copies
                    // any name read from it.
                    input = entity.getCharPointer();
                    outOfData = false;

                    // Elements are read from the entity text until one cannot be read.
                    while (readNextElement (true))
                    {
                    }

                    input = oldInput;
                    outOfData = oldOutOfData;
                }
            }
            else
            {
                // A plain text run ends at '<', '&' or the terminator.
                for (;; ++input)
                {
                    const auto nextChar = *input;
                    if (nextChar == '<' || nextChar == '&')
                        break;
                    if (nextChar == 0)
                    {
                        outOfData = true;
                        return false;
                    }
                }
            }
        }
    }

    // Counts the distinct element and attribute names, which the parser makes into
    // juce::Identifiers; false (and unsafe) once there are more than maxDistinctNames.
    bool addName (Pointer start, Pointer end)
    {
        const std::string_view name (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
        // A name already counted costs nothing more.
        if (names.count (name) != 0)
            return true;

        // At most maxDistinctNames names are stored; the next new one makes the text unsafe.
        if ((int) names.size() >= XmlSafety::maxDistinctNames)
        {
            safe = false;
            return false;
        }

        // A copy: a name read from an expanded entity lives no longer than that entity.
        names.insert (std::string_view (nameStore.emplace_back (name)));
        return true;
    }

    Pointer input;
    const int maximumDepth;
    std::deque<std::string> nameStore;
    std::unordered_set<std::string_view> names;
    int depth = 0;
    bool outOfData = false;
    // Once cleared, safe is never set again.
    bool safe = true;
};
} // namespace

bool XmlSafety::canParse (const juce::String& text, int maximumDepth)
{
    // JUCE steps over invalid UTF-8 without looking for the end of the text, so only
    // well-formed text is walked (and parsed).
    const auto* raw = text.toRawUTF8();
    // strlen stops at the first zero, so only the text up to it is checked.
    if (!validUtf8 (raw, std::strlen (raw)))
        return false;

    return XmlWalk (text, maximumDepth).parseDocument();
}
