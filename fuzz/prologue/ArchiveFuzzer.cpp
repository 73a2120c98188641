#include "FuzzAssertions.h"
#include "prologue/PrologueFixtures.h"
#include "prologue/ProloguePatch.h"
#include "support/PrivateFolder.h"

#include <cstddef>
#include <cstdint>

namespace
{
void check (bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The input file lives in the process's private folder, made at start-up.
const juce::File& archiveFile()
{
    static const juce::File file = testsupport::freshFolder ("archive").getChildFile ("input.prlglib");
    return file;
}

// The first byte chooses how the rest becomes a file: 0 the file itself, 1 the metadata
// of an archive holding one valid program, 2 the program record of a valid archive.
juce::MemoryBlock archiveBytes (const std::uint8_t* data, std::size_t size)
{
    using namespace PrologueFixtures;

    if (size == 0)
        return {};

    const juce::MemoryBlock rest (data + 1, size - 1);

    switch (data[0] % 3)
    {
    case 1:
        return rawZip ({{"FileInformation.xml", rest}, {programEntryName (0), initRecord()}});
    case 2:
        return rawZip ({{"FileInformation.xml", textBlock (metadata (1, 1))}, {programEntryName (0), rest}});
    default:
        return rest;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // TAVU_FROM_UTF8_CHECK: the file and line of fromUTF8's check in the patched
    // juce_String.cpp this fuzzer is built with (fuzz/prologue/CMakeLists.txt).
    fuzzsupport::expectAssertions (
        {fuzzsupport::xmlNameChecks,
         {{TAVU_FROM_UTF8_CHECK, "JUCE's zip reader makes each entry's name with fromUTF8, which asserts on bytes that are not UTF-8"},
          {"juce_XmlElement.cpp:476", "a metadata element named as the reader looks for it but in other case (<PRODUCT>), which "
                                      "getChildByName matches and asserts on"}}});
    testsupport::isolateProcess ("fuzz-archive");
    archiveFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& file = archiveFile();
    const auto bytes = archiveBytes (data, size);
    file.deleteFile();
    if (bytes.getSize() > 0)
        check (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const int count = ProloguePatch::countPrograms (file);
    check (count >= 0 && count <= 1000);

    for (int index = -1; index <= 2; ++index)
    {
        ProloguePatch patch;
        patch.name = "kept";
        juce::String error;

        if (ProloguePatch::read (file, 0, patch, error, index))
            check (index >= 0 && patch.name.isNotEmpty() && patch.name != "kept" && !patch.values.empty());
        else
            check (error.isNotEmpty() && patch.name == "kept" && patch.values.empty());
    }

    file.deleteFile();
    return 0;
}
