// Restores arbitrary bytes as the plug-in state, as a host hands them over.
//
// A stored browser source may be a relative path, which names an entry of the working
// folder (and a folder that is not there lists the folder that holds it). The fuzzer's
// own working folder holds its corpus, which grows as it runs: listing it made every
// input with such a source slower than the last, and its coverage unsteady. So each input
// runs in a working folder of fixed sources instead, the same for every input.
#include "FuzzAssertions.h"
#include "FuzzSupport.h"
#include "support/ScopedEnvironment.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string currentFolder()
{
    std::vector<char> path (4096);
    return ::getcwd (path.data(), path.size()) != nullptr ? std::string (path.data()) : std::string ("/");
}

// The sources that relative paths in a state name: "patches" and "names" (patch folders
// with valid and invalid patches and a file of another kind), "bank.tavubank" (a bank
// of two programs) and "programs" (a folder of prologue program files, which a restore
// lists without reading them).
struct Sources
{
    Sources()
    {
        juce::MemoryBlock patch;
        Processor().getStateInformation (patch);
        for (const auto* name : {"patches/a.tavupatch", "patches/b", "names/c.tavupatch"})
            writeFile (name, patch.getData(), patch.getSize());
        writeFile ("patches/bad.tavupatch", patch.getData(), patch.getSize() / 2);
        writeText ("patches/notes.txt", "notes");
        writeText ("bank.tavubank",
                   "{ \"format\": \"TAVU DUVE Bank\", \"programs\": [ { \"name\": \"A\", \"parameters\": { \"cutoff\": 500 } }, "
                   "{ \"name\": \"B\", \"parameters\": { \"cutoff\": 1e9 } } ] }");
        writeText ("programs/one.prlgprog", "not an archive");
        writeText ("programs/two.PRLGPROG", "not an archive");
    }

    void writeFile (const char* name, const void* data, size_t size) const
    {
        const auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data, size);
    }

    void writeText (const char* name, const char* text) const { writeFile (name, text, std::strlen (text)); }

    juce::File folder = testsupport::freshFolder ("sources");
    std::string path = folder.getFullPathName().toStdString();
};

// The folder the fuzzer started in.
const std::string& startedIn()
{
    static const std::string path = currentFolder();
    return path;
}

// libFuzzer writes an input that crashed or timed out relative to the working folder,
// which is the sources' while it runs: unless told where, it writes it where the
// fuzzer started, as it would have anyway.
void writeArtifactsWhereStarted (int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp ((*argv)[i], "-artifact_prefix=", 17) == 0 || std::strncmp ((*argv)[i], "-exact_artifact_path=", 21) == 0)
            return;

    static std::string prefix = "-artifact_prefix=" + startedIn() + "/";
    static std::vector<char*> arguments;
    arguments.assign (*argv, *argv + *argc);
    arguments.insert (arguments.begin() + 1, prefix.data());
    arguments.push_back (nullptr);
    *argv = arguments.data();
    ++*argc;
}

const Sources& sources()
{
    static const Sources instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    fuzzsupport::expectAssertions ({fuzzsupport::xmlNameChecks, fuzzsupport::textInAState, fuzzsupport::leakCountersAtExit});
    startedIn();
    writeArtifactsWhereStarted (argc, argv);
    fuzzsupport::environment();
    sources();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = *fuzzsupport::environment().processor;
    // The working folder is the sources' while the input runs.
    const testsupport::ScopedWorkingFolder inSources (sources().path);
    if (!inSources.entered)
        std::abort();
    processor.setStateInformation (data, (int) size);

    // Whatever the bytes hold, every parameter ends with a finite value.
    for (auto* parameter : processor.getParameters())
        if (!std::isfinite (parameter->getValue()))
            std::abort();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
