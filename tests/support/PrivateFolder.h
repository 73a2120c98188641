#pragma once

// A folder that belongs to this test process alone. isolateProcess() creates it
// atomically under the temporary folder (mkdtemp: the process id and a random part
// in the name, and it fails rather than reuse a name that exists), points HOME, the
// XDG folders, the documents folder and TMPDIR into it, and removes it when the
// process that created it exits. So two test processes started at the same moment
// never see each other's files, and neither reads or writes the user's settings,
// documents or the shared temporary folder. Header-only: the fuzzers use it too.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <juce_core/juce_core.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
namespace detail
{
inline std::string& processFolderPath()
{
    static std::string path;
    return path;
}

inline pid_t& creatorPid()
{
    static pid_t pid = 0;
    return pid;
}

// Only the process that made the folder removes it: a forked child exiting first
// must not take it away from its parent.
inline void removeProcessFolder()
{
    const auto& path = processFolderPath();
    if (path.empty() || getpid() != creatorPid())
        return;

    if (const char* keep = std::getenv ("TAVU_KEEP_TEST_FOLDER"); keep != nullptr && *keep != 0)
        return;

    std::error_code ignored;
    std::filesystem::remove_all (path, ignored); // does not follow symbolic links
}

[[noreturn]] inline void giveUp (const std::string& what)
{
    std::fprintf (stderr, "test set-up: %s\n", what.c_str());
    std::abort();
}

inline void makeFolder (const std::string& path, mode_t mode = 0700)
{
    if (mkdir (path.c_str(), mode) != 0)
        giveUp ("cannot create " + path);
}

inline void setVariable (const char* name, const std::string& value)
{
    if (setenv (name, value.c_str(), 1) != 0)
        giveUp (std::string ("cannot set ") + name);
}
} // namespace detail

// Creates this process's private folder and points the environment into it:
//   <folder>/home                  HOME
//   <folder>/home/.config          XDG_CONFIG_HOME, and JUCE's userApplicationDataDirectory
//   <folder>/home/.local/share     XDG_DATA_HOME
//   <folder>/home/.local/state     XDG_STATE_HOME
//   <folder>/home/.cache           XDG_CACHE_HOME
//   <folder>/home/Documents        XDG_DOCUMENTS_DIR, named in ~/.config/user-dirs.dirs
//                                  as JUCE's userDocumentsDirectory reads it
//   <folder>/runtime               XDG_RUNTIME_DIR
//   <folder>/tmp                   TMPDIR, and JUCE's tempDirectory
//   <folder>/no-display            DISPLAY, when none is set
// and GSETTINGS_BACKEND=memory (no desktop settings read or written).
// Call it once, first thing in main, before any thread starts (setenv is not
// thread-safe) and before JUCE is initialised. Later calls do nothing.
inline void isolateProcess (const char* name)
{
    if (!detail::processFolderPath().empty())
        return;

    const char* systemTemp = std::getenv ("TMPDIR");
    std::string base = (systemTemp != nullptr && *systemTemp == '/') ? systemTemp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();

    std::string pattern = base + "/tavu-" + name + "-" + std::to_string (getpid()) + "-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        detail::giveUp ("cannot create a private folder from " + pattern);

    detail::processFolderPath() = pattern;
    detail::creatorPid() = getpid();
    std::atexit (detail::removeProcessFolder);

    const auto home = pattern + "/home";
    for (const auto& folder : {home, home + "/.config", home + "/.local", home + "/.local/share", home + "/.local/state", home + "/.cache",
                               home + "/Documents", pattern + "/runtime", pattern + "/tmp"})
        detail::makeFolder (folder);

    // JUCE finds the documents folder through this file (or falls back to ~/Documents).
    if (auto* dirs = std::fopen ((home + "/.config/user-dirs.dirs").c_str(), "w"))
    {
        std::fputs ("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", dirs);
        std::fclose (dirs);
    }
    else
    {
        detail::giveUp ("cannot write user-dirs.dirs");
    }

    detail::setVariable ("HOME", home);
    detail::setVariable ("XDG_CONFIG_HOME", home + "/.config");
    detail::setVariable ("XDG_DATA_HOME", home + "/.local/share");
    detail::setVariable ("XDG_STATE_HOME", home + "/.local/state");
    detail::setVariable ("XDG_CACHE_HOME", home + "/.cache");
    detail::setVariable ("XDG_DOCUMENTS_DIR", home + "/Documents");
    detail::setVariable ("XDG_RUNTIME_DIR", pattern + "/runtime");
    detail::setVariable ("TMPDIR", pattern + "/tmp");

    // JUCE asks /usr/bin/gsettings for the desktop's theme and scale and may leave it
    // running when it is slow; with the in-memory backend it reads defaults and writes
    // nothing (the dconf backend would write under XDG_RUNTIME_DIR, even after exit).
    detail::setVariable ("GSETTINGS_BACKEND", "memory");

    // Without DISPLAY, JUCE connects to ":0", which may be another test's Xvfb. A name
    // inside the private folder is no server at all, so a test run without a display
    // always sees none.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        detail::setVariable ("DISPLAY", pattern + "/no-display");
}

// This process's private folder; isolateProcess() must have run.
inline juce::File processFolder()
{
    if (detail::processFolderPath().empty())
        detail::giveUp ("processFolder() before isolateProcess()");
    return juce::File (detail::processFolderPath());
}

// A new, empty folder inside the private folder, never handed out before in this
// process (each call gets its own, so a test may hold several at once).
inline juce::File freshFolder (const juce::String& prefix)
{
    static std::atomic<int> counter{0};
    const auto work = processFolder().getChildFile ("work");
    work.createDirectory();

    for (;;)
    {
        const auto folder = work.getChildFile (prefix + "-" + juce::String (++counter));
        if (mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
            detail::giveUp ("cannot create " + folder.getFullPathName().toStdString());
    }
}
} // namespace testsupport
