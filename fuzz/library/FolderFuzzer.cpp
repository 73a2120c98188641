// A patch folder, HOME and the working folder whose names come from the input, as a
// host's or user's machine may name them. The input is fields separated by zero bytes
// (a '/' becomes '_'): the patch folder's own name, HOME's name, the working folder's
// name, then the names of the files in the patch folder, each holding the same valid
// patch. The patch folder sits in the working folder, and the product reaches them as
// it does: a restored state whose "browserSource" is the patch folder's relative name
// (looked up in the working folder), the folder chosen by that name, and the remembered
// chooser folders (whose settings file lives under HOME).
//
// Every String JUCE makes of these names must hold well-formed UTF-8, every listed item
// must name a file that exists, and a folder that a String can name must list every
// well-formed, visible ".tavupatch" name in it.
#include "FuzzAssertions.h"
#include "FuzzSupport.h"
#include "common/Utf8.h"
#include "support/ScopedEnvironment.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t maximumNames = 32;
constexpr size_t maximumNameBytes = 255;

void check (bool condition)
{
    if (!condition)
        std::abort();
}

bool wellFormed (const juce::String& text)
{
    return validUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool wellFormed (const std::string& bytes)
{
    return bytes.find ('\0') == std::string::npos && validUtf8 (bytes.data(), bytes.size());
}

// One path component of the input: never empty, "." or "..".
std::string component (const std::string& field, const char* fallback)
{
    return field.empty() || field == "." || field == ".." ? std::string (fallback) : field;
}

void checkItems (const Processor& processor)
{
    for (const auto& item : processor.browserItems)
        check (wellFormed (item.file.getFullPathName()) && item.file.existsAsFile());
}

bool listed (const Processor& processor, const std::string& name)
{
    for (const auto& item : processor.browserItems)
        if (item.file.getFileName().toStdString() == name)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::expectAssertions ({fuzzsupport::leakCountersAtExit});
    fuzzsupport::environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = fuzzsupport::environment();
    static const auto base = testsupport::freshFolder ("names").getFullPathName().toStdString();
    static const auto patch = []
    {
        juce::MemoryBlock bytes;
        Processor().getStateInformation (bytes);
        return bytes;
    }();
    static const auto state = []
    {
        juce::MemoryBlock bytes;
        Processor().getStateInformation (bytes);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
        return juce::ValueTree::fromXml (*xml);
    }();

    std::vector<std::string> fields (1);
    for (size_t i = 0; i < size && fields.size() <= maximumNames + 3; ++i)
    {
        if (data[i] == 0)
            fields.emplace_back();
        else if (fields.back().size() < maximumNameBytes)
            fields.back() += data[i] == '/' ? '_' : (char) data[i];
    }
    fields.resize (std::max (fields.size(), (size_t) 3));

    // std::filesystem takes the raw bytes, which juce::File cannot always name.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator (base, ignored))
        std::filesystem::remove_all (entry.path(), ignored);

    const auto folderName = component (fields[0], "patches");
    const auto home = base + "/home-" + fields[1];
    const auto working = base + "/work-" + fields[2];
    const auto folder = working + "/" + folderName;
    check (::mkdir (home.c_str(), 0700) == 0 && ::mkdir ((home + "/.config").c_str(), 0700) == 0);
    check (::mkdir (working.c_str(), 0700) == 0 && ::mkdir (folder.c_str(), 0700) == 0);

    std::vector<std::string> patchNames;
    for (size_t i = 3; i < fields.size(); ++i)
    {
        const auto& name = fields[i];
        if (name.empty() || name == "." || name == "..")
            continue;
        const int fd = ::open ((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            continue;
        check (::write (fd, patch.getData(), patch.getSize()) == (ssize_t) patch.getSize());
        ::close (fd);

        if (wellFormed (name) && name[0] != '.' && juce::File::createFileWithoutCheckingPath (name).getFileExtension() == ".tavupatch")
            patchNames.push_back (name);
    }

    auto& processor = *environment.processor;
    // The folder's name as a String holds it (U+FFFD for bytes that are not UTF-8);
    // fromUTF8 would first assert that they are.
    const juce::String folderText (juce::CharPointer_UTF8 (folderName.c_str()));
    const bool nameable = wellFormed (fields[2]) && wellFormed (folderName);

    {
        const testsupport::ScopedVariable homeVariable ("HOME", home);
        const testsupport::ScopedWorkingFolder workingFolder (working);
        check (workingFolder.entered);
        check (wellFormed (juce::File::getCurrentWorkingDirectory().getFullPathName()));

        // A restored state names the patch folder relative to the working folder.
        auto restored = state.createCopy();
        restored.setProperty ("browserKind", "tavuFolder", nullptr);
        restored.setProperty ("browserSource", folderText, nullptr);
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (*restored.createXml(), bytes);
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        checkItems (processor);
        if (nameable)
            for (const auto& name : patchNames)
                check (listed (processor, name));
        else
            check (processor.browserItems.empty());

        // The folder as the chooser would give it, and a file in it as a Prologue source.
        const auto chosen = juce::File::getCurrentWorkingDirectory().getChildFile (folderText);
        for (const auto& entry : juce::RangedDirectoryIterator (chosen, true, "*", juce::File::findFilesAndDirectories))
            check (wellFormed (entry.getFile().getFullPathName()) && entry.getFile().exists());
        if (processor.openTavuSource (chosen))
        {
            checkItems (processor);
            processor.rememberChooserDirectory (false, chosen, juce::File());
        }
        if (processor.openSource (chosen.getChildFile ("any.prlgprog"), false))
            checkItems (processor);

        check (wellFormed (processor.chooserDirectory (false, juce::File()).getFullPathName()));
        check (wellFormed (processor.chooserDirectory (true, juce::File()).getFullPathName()));
    }

    return 0;
}
