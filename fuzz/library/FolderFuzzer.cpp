// Lists a folder whose file names come from the input: the names are separated by zero
// bytes (a '/' becomes '_'), and each file holds the same valid patch. Every listing must
// leave out the names that are not well-formed UTF-8 and keep the others, each item
// naming a file that exists.
#include "FuzzSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t maximumNames = 64;
constexpr size_t maximumNameBytes = 255;

// Removes every entry of the folder by its raw name: juce::File cannot name them all.
void emptyFolder (const std::string& folder)
{
    if (auto* dir = ::opendir (folder.c_str()))
    {
        while (auto* entry = ::readdir (dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink ((folder + "/" + name).c_str());
        }
        ::closedir (dir);
    }
}

void checkItems (const Processor& processor)
{
    for (const auto& item : processor.browserItems)
    {
        const auto name = item.file.getFileName().toStdString();
        if (!juce::CharPointer_UTF8::isValidString (name.c_str(), (int) name.size()) || !item.file.existsAsFile())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = fuzzsupport::environment();
    static const auto folder = testsupport::freshFolder ("names");
    static const auto path = folder.getFullPathName().toStdString();
    static const auto patch = []
    {
        juce::MemoryBlock bytes;
        Processor().getStateInformation (bytes);
        return bytes;
    }();

    emptyFolder (path);

    std::vector<std::string> names (1);
    for (size_t i = 0; i < size && names.size() <= maximumNames; ++i)
    {
        if (data[i] == 0)
            names.emplace_back();
        else if (names.back().size() < maximumNameBytes)
            names.back() += data[i] == '/' ? '_' : (char) data[i];
    }

    for (const auto& name : names)
    {
        if (name.empty() || name == "." || name == "..")
            continue;
        const int fd = ::open ((path + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            continue;
        if (::write (fd, patch.getData(), patch.getSize()) < 0)
            std::abort();
        ::close (fd);
    }

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        if (!entry.getFile().exists())
            std::abort();

    // A listing that fails keeps the list of an earlier input, whose files are gone.
    auto& processor = *environment.processor;
    if (processor.openTavuSource (folder))
        checkItems (processor);
    if (processor.openSource (folder.getChildFile ("any.prlgprog"), false))
        checkItems (processor);
    return 0;
}
