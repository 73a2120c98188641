// Text from outside that is not what it seems: escaped UTF-16 pairs, text after the bank
// and bytes that are not UTF-8 in bank files, and a working folder or HOME whose name
// no juce::String can hold (an overlong pair, which JUCE's conversion once copied past
// the end of its buffer).

#include "LibraryFixtures.h"
#include "support/LargeStates.h"
#include "support/ScopedEnvironment.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace libtest;

namespace
{
const std::string grinning = "\xf0\x9f\x98\x80";
const std::string replacement = "\xef\xbf\xbd";

// Sixteen overlong pairs: more than the few bytes of slack at the end of a String's
// buffer, so that the old conversion's overrun left the allocation.
const std::string overlong = largestates::repeated ("\xc1\x81", 16);

juce::String utf8 (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size());
}

// A bank of one program whose texts are given as the contents of JSON strings.
std::string bankWithTexts (const std::string& name, const std::string& author, const std::string& category, int cutoff = 500)
{
    return "{ \"format\": \"TAVU DUVE Bank\", \"programs\": [ { \"name\": \"" + name + "\", \"author\": \"" + author +
           "\", \"category\": \"" + category + "\", \"parameters\": { \"cutoff\": " + std::to_string (cutoff) + " } } ] }";
}

juce::File writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

// The text (UTF-8) in little-endian UTF-16 after its byte-order mark.
std::string utf16 (const std::string& text)
{
    std::string bytes = "\xff\xfe";
    // toUTF16 keeps its units in the String's own buffer: the String must outlive them.
    const auto string = juce::String::fromUTF8 (text.data(), (int) text.size());
    const auto units = string.toUTF16();
    for (auto* unit = units.getAddress(); *unit != 0; ++unit)
        bytes += std::string ({(char) ((juce::uint16) *unit & 0xff), (char) ((juce::uint16) *unit >> 8)});
    return bytes;
}

void writeRawFile (const std::string& path, const std::string& bytes)
{
    auto* file = std::fopen (path.c_str(), "wb");
    ASSERT_NE (file, nullptr) << path;
    ASSERT_EQ (std::fwrite (bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose (file);
}
} // namespace

TEST (BankText, EscapedPairIsOneCharacterThroughSaveAndRestore)
{
    TempFolder temp;
    Processor processor;
    const auto file =
        writeBytes (temp.file ("pairs.tavubank"), bankWithTexts ("Smile \\ud83d\\ude00", "\\uD83D\\uDE00 Ann", "Pad \\ud83d\\ude00"));
    ASSERT_TRUE (processor.openTavuSource (file)) << status (processor);

    const auto name = utf8 ("Smile " + grinning);
    const auto author = utf8 (grinning + " Ann");
    const auto category = utf8 ("Pad " + grinning);
    EXPECT_EQ (processor.getProgramName (0), name);
    EXPECT_EQ (property (processor, "patchAuthor"), author);
    EXPECT_EQ (property (processor, "patchCategory"), category);
    EXPECT_EQ (status (processor), category + " - " + author);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    Processor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getProgramName (0), name);
    EXPECT_EQ (property (restored, "patchAuthor"), author);
    EXPECT_EQ (property (restored, "patchCategory"), category);
    EXPECT_TRUE (property (restored, "importReport").contains ("Author: " + author + "\nCategory: " + category));
}

TEST (BankText, LoneSurrogatesBecomeTheReplacementCharacter)
{
    TempFolder temp;
    Processor processor;
    const auto file = writeBytes (temp.file ("lone.tavubank"), bankWithTexts ("A\\ud83d", "\\ude00", "x\\ud83d\\u0041"));
    ASSERT_TRUE (processor.openTavuSource (file)) << status (processor);
    EXPECT_EQ (processor.getProgramName (0), utf8 ("A" + replacement));
    EXPECT_EQ (property (processor, "patchAuthor"), utf8 (replacement));
    EXPECT_EQ (property (processor, "patchCategory"), utf8 ("x" + replacement + "A"));
}

namespace
{
struct BankBytesCase
{
    const char* name;
    std::string bytes;
    bool opens;
    const char* shownName = nullptr; // the program's name once opened (UTF-8), where it is checked
};

const BankBytesCase bankBytesCases[] = {
    {"Whole", bankWithTexts ("B", "Ann", "Pad"), true},
    {"WhiteSpaceAfter", bankWithTexts ("B", "Ann", "Pad") + " \r\n\t\n", true},
    {"ByteOrderMarkBefore", "\xef\xbb\xbf" + bankWithTexts ("B", "Ann", "Pad"), true},
    {"AccentedName", bankWithTexts ("Caf\xc3\xa9", "Ann", "Pad"), true, "Caf\xc3\xa9"},
    {"SecondBankAfter", bankWithTexts ("B", "Ann", "Pad") + bankWithTexts ("C", "Ann", "Pad"), false},
    {"GarbageAfter", bankWithTexts ("B", "Ann", "Pad") + " garbage", false},
    {"BraceAfter", bankWithTexts ("B", "Ann", "Pad") + "}", false},
    {"ZeroByteAndGarbageAfter", bankWithTexts ("B", "Ann", "Pad") + std::string ("\0garbage", 8), false},
    {"ZeroByteAfter", bankWithTexts ("B", "Ann", "Pad") + std::string (1, '\0'), false},
    {"OverlongPairInName", bankWithTexts ("B\xc1\x81", "Ann", "Pad"), false},
    {"EncodedSurrogateInName", bankWithTexts ("B\xed\xa0\xbd", "Ann", "Pad"), false},
    // Bytes that are not UTF-8 read as Windows-1252, and UTF-16 after its byte-order
    // mark, as JUCE reads any text file.
    {"Latin1ByteInName", bankWithTexts ("Caf\xe9", "Ann", "Pad"), true, "Caf\xc3\xa9"},
    {"CutOffSequenceInName", bankWithTexts ("B\xe2\x82", "Ann", "Pad"), true},
    {"Utf16", utf16 (bankWithTexts ("B", "Ann", "Pad")), true, "B"},
    {"Utf16SurrogatePair", utf16 (bankWithTexts ("B\xf0\x9f\x98\x80", "Ann", "Pad")), true, "B\xf0\x9f\x98\x80"},
    {"Utf16ZeroUnitAndGarbageAfter", utf16 (bankWithTexts ("B", "Ann", "Pad")) + std::string ("\0\0x\0", 4), false},
    {"Utf16OddByteAfter", utf16 (bankWithTexts ("B", "Ann", "Pad")) + "x", false},
};

class BankBytes : public testing::TestWithParam<BankBytesCase>
{
};
} // namespace

// A bank opens whole, or, with damage that JUCE's conversion or its reader passed over,
// is refused as a damaged bank while the open bank, its position and the sound stay as
// they were.
TEST_P (BankBytes, OpenWholeOrNotAtAll)
{
    TempFolder temp;
    Processor processor;
    const auto previous = writeBytes (temp.file ("previous.tavubank"), bankWithTexts ("A", "Ann", "Pad", 300));
    ASSERT_TRUE (processor.openTavuSource (previous)) << status (processor);

    const auto& c = GetParam();
    const auto file = writeBytes (temp.file ("tested.tavubank"), c.bytes);
    EXPECT_EQ (processor.openTavuSource (file), c.opens) << status (processor);

    if (c.opens)
    {
        EXPECT_EQ (property (processor, "browserSource"), file.getFullPathName());
        EXPECT_NEAR (value (processor, "cutoff"), 500.0f, 0.01f);
        if (c.shownName != nullptr)
        {
            EXPECT_EQ (processor.getProgramName (0).toStdString(), c.shownName);
        }
    }
    else
    {
        EXPECT_EQ (status (processor), "Invalid TAVU bank");
        EXPECT_EQ (property (processor, "browserSource"), previous.getFullPathName());
        EXPECT_EQ (processor.getProgramName (0), "A");
        EXPECT_NEAR (value (processor, "cutoff"), 300.0f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, BankBytes, testing::ValuesIn (bankBytesCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

namespace
{
// A saved state whose browser source is the relative path, with "cutoff" at 700.
juce::ValueTree stateWithRelativeSource (const juce::String& kind, const juce::String& source)
{
    Processor fresh;
    set (fresh, "cutoff", 700.0f);
    auto tree = savedState (fresh);
    tree.setProperty ("browserKind", kind, nullptr);
    tree.setProperty ("browserSource", source, nullptr);
    tree.setProperty ("browserIndex", 0, nullptr);
    return tree;
}

struct RelativeSourceCase
{
    const char* name;
    std::string folderName; // of the working folder
    const char* kind;
    const char* source;
    const char* failure; // the message of the open that fails, or null when it opens
};

const RelativeSourceCase relativeSourceCases[] = {
    {"BankInAnAccentedFolder", "work-\xc3\xa9", "tavuBank", "bank.tavubank", nullptr},
    {"PatchFolderInAnAccentedFolder", "work-\xc3\xa9", "tavuFolder", "patches", nullptr},
    {"BankInAFolderNoStringCanName", "work-" + overlong, "tavuBank", "bank.tavubank", "TAVU bank missing or too large"},
    {"PatchFolderInAFolderNoStringCanName", "work-" + overlong, "tavuFolder", "patches", "TAVU patch folder is unavailable"},
};

class RelativeSource : public testing::TestWithParam<RelativeSourceCase>
{
};
} // namespace

// A host restores in whatever working folder it runs in; a relative source is looked up
// there. When no String can name that folder its bank or patch folder cannot be found:
// the rest of the state is restored and the failed open says so.
TEST_P (RelativeSource, RestoresFromTheWorkingFolder)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto folder = temp.folder.getFullPathName().toStdString() + "/" + c.folderName;
    ASSERT_EQ (::mkdir (folder.c_str(), 0700), 0);
    ASSERT_EQ (::mkdir ((folder + "/patches").c_str(), 0700), 0);
    writeRawFile (folder + "/bank.tavubank", bankWithTexts ("Relative", "Ann", "Pad"));
    const auto patch = stateBytes (patchTree ({{"cutoff", "500"}}));
    writeRawFile (folder + "/patches/a.tavupatch", std::string (static_cast<const char*> (patch.getData()), patch.getSize()));

    Processor processor;
    {
        const testsupport::ScopedWorkingFolder working (folder);
        ASSERT_TRUE (working.entered);
        restore (processor, stateWithRelativeSource (c.kind, c.source));
    }

    EXPECT_NEAR (value (processor, "cutoff"), 700.0f, 0.01f);
    if (c.failure == nullptr)
    {
        EXPECT_EQ (processor.browserLabel(), "1 / 1");
        EXPECT_EQ (property (processor, "browserKind"), c.kind);
    }
    else
    {
        EXPECT_EQ (status (processor), c.failure);
        EXPECT_TRUE (processor.browserItems.empty());
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, RelativeSource, testing::ValuesIn (relativeSourceCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The settings file lives under HOME; when no String can name HOME, none is found there,
// the state's folder serves and remembering still records the folder in the state.
TEST (MalformedHome, RememberedFoldersFallBackToTheState)
{
    TempFolder temp;
    const auto home = temp.folder.getFullPathName().toStdString() + "/home-" + overlong;
    ASSERT_EQ (::mkdir (home.c_str(), 0700), 0);
    ASSERT_EQ (::mkdir ((home + "/.config").c_str(), 0700), 0);
    const auto patches = temp.file ("patches");
    const auto other = temp.file ("other");
    ASSERT_TRUE (patches.createDirectory());
    ASSERT_TRUE (other.createDirectory());

    Processor processor;
    processor.apvts.state.setProperty ("tavuPatchFolder", patches.getFullPathName(), nullptr);

    juce::File patchStart, prologueStart, documents;
    {
        const testsupport::ScopedVariable variable ("HOME", home);
        patchStart = processor.chooserDirectory (false, juce::File());
        prologueStart = processor.chooserDirectory (true, juce::File());
        documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        processor.rememberChooserDirectory (false, other, juce::File());
    }

    EXPECT_EQ (patchStart, patches);
    EXPECT_EQ (prologueStart, documents);
    EXPECT_TRUE (documents.getFullPathName().contains (utf8 ("home-" + replacement)));
    EXPECT_EQ (property (processor, "tavuPatchFolder"), other.getFullPathName());
}
