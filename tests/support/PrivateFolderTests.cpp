/*
 * Checks isolateProcess and freshFolder in two ways: from inside this test executable, and by
 * starting the executable again as a child. startHelper runs the child with only the disabled
 * helper test, which prints its folders as "folder:name=value" lines into a pipe, and finish
 * collects those lines and the child's exit status. The tests compare each child's folders with
 * this process's own, check that a child's folder is gone once it has exited, and check that a
 * forked child calling the removal hook leaves the parent's folder alone. The test main must have
 * isolated the process before any test here runs.
 */
#include "support/PrivateFolder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, copied into the helper's environment minus the dropped names.
extern char** environ;

namespace
{
juce::String processId()
{
    return juce::String ((int) getpid());
}

juce::String variable (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

// pid stays -1 when spawning failed; output is the read end of the pipe that carries the helper's
// standard output.
struct Child
{
    pid_t pid = -1;
    int output = -1;
};

// Starts this test executable again, running only the helper that prints its own
// folders, with the environment minus the variables named in drop.
Child startHelper (const std::vector<std::string>& drop)
{
    // An entry is dropped when it starts with a dropped name followed by '=', so dropping
    // "DISPLAY" removes "DISPLAY=:1" but keeps "DISPLAY2=x".
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        bool dropped = false;
        for (const auto& name : drop)
            dropped = dropped || text.rfind (name + "=", 0) == 0;
        if (!dropped)
            kept.push_back (text);
    }
    // These pointers point into kept, which must outlive the spawn below; the array ends with a
    // null entry, as posix_spawn requires.
    std::vector<char*> envp;
    for (auto& text : kept)
        envp.push_back (text.data());
    envp.push_back (nullptr);

    auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    // gtest skips DISABLED_ tests unless also-run-disabled is given, so the helper runs only in
    // these children and never in a normal test run.
    std::string filter = "--gtest_filter=PrivateFolderHelper.DISABLED_PrintsItsFolders";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv{self.data(), filter.data(), disabled.data(), nullptr};

    // On a pipe failure an empty Child comes back; finish then reads nothing from -1 and returns
    // false because pid is -1.
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child's standard output becomes the pipe's write end, and the child closes its copy of
    // the read end, so only the parent holds it.
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);

    Child child;
    if (posix_spawn (&child.pid, self.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    // The parent closes its write end; without this the read loop in finish would never see end of
    // file.
    close (pipeEnds[1]);
    child.output = pipeEnds[0];
    return child;
}

// Reads the helper's lines "name=value" until it exits; returns false unless it exited with 0.
bool finish (Child& child, juce::StringPairArray& values)
{
    std::string text;
    char buffer[4096];
    // Reads to end of file, which comes once the child has closed its output, and only then waits
    // for it.
    for (ssize_t n; (n = read (child.output, buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) n);
    close (child.output);

    int status = 0;
    // A child that failed to spawn or cannot be waited for counts as failure; the lines are parsed
    // only after it has been reaped.
    if (child.pid <= 0 || waitpid (child.pid, &status, 0) != child.pid)
        return false;

    // Example: "folder:process=/tmp/x" sets the key "process" to "/tmp/x", and a path holding '='
    // stays whole. gtest's own output lines lack the prefix and are ignored.
    for (const auto& line : juce::StringArray::fromLines (juce::String (text)))
        if (line.startsWith ("folder:"))
            values.set (line.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("=", false, false),
                        line.fromFirstOccurrenceOf ("=", false, false));

    // Exit status 0 means the helper test passed, because gtest exits non-zero when a test fails.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

TEST (PrivateFolder, EveryUserFolderIsInsideTheProcessFolder)
{
    const auto folder = testsupport::processFolder();
    ASSERT_TRUE (folder.isDirectory());
    // The pid appears between dashes in the folder name, as isolateProcess builds the mkdtemp
    // pattern.
    EXPECT_TRUE (folder.getFileName().contains ("-" + processId() + "-")) << folder.getFullPathName();

    // JUCE finds these through the HOME, user-dirs.dirs and TMPDIR that isolateProcess set up.
    const std::pair<const char*, juce::File::SpecialLocationType> locations[] = {
        {"home", juce::File::userHomeDirectory},
        {"application data (settings)", juce::File::userApplicationDataDirectory},
        {"documents", juce::File::userDocumentsDirectory},
        {"temporary folder", juce::File::tempDirectory},
    };
    for (const auto& [what, type] : locations)
    {
        const auto location = juce::File::getSpecialLocation (type);
        EXPECT_TRUE (location.isAChildOf (folder)) << what << ": " << location.getFullPathName();
        EXPECT_TRUE (location.isDirectory()) << what << ": " << location.getFullPathName();
    }

    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"})
        EXPECT_TRUE (juce::File (variable (name)).isAChildOf (folder)) << name << "=" << variable (name);
    EXPECT_EQ (variable ("GSETTINGS_BACKEND"), "memory");
}

TEST (PrivateFolder, FreshFoldersAreEmptyAndNeverHandedOutTwice)
{
    const auto first = testsupport::freshFolder ("x");
    const auto second = testsupport::freshFolder ("x");
    EXPECT_NE (first, second);
    for (const auto& folder : {first, second})
    {
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_TRUE (folder.isAChildOf (testsupport::processFolder()));
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

// Two processes started at the same moment each get a folder of their own, which
// is gone once each has exited; ours stays.
TEST (PrivateFolder, ProcessesStartedTogetherNeverShareAndEachRemovesItsOwn)
{
    // Both children start before either is waited for, so they run at the same time.
    auto one = startHelper ({});
    auto two = startHelper ({});
    juce::StringPairArray first, second;
    ASSERT_TRUE (finish (one, first));
    ASSERT_TRUE (finish (two, second));

    ASSERT_TRUE (first["process"].isNotEmpty());
    ASSERT_TRUE (second["process"].isNotEmpty());
    EXPECT_NE (first["process"], second["process"]);
    for (const auto* values : {&first, &second})
    {
        const juce::File folder ((*values)["process"]);
        EXPECT_NE (folder, testsupport::processFolder());
        EXPECT_TRUE (juce::File ((*values)["settings"]).isAChildOf (folder));
        EXPECT_TRUE (juce::File ((*values)["documents"]).isAChildOf (folder));
        // Each child's atexit removal ran before finish reaped it, so its folder must already be
        // gone.
        EXPECT_FALSE (folder.exists()) << "left behind: " << folder.getFullPathName();
    }
    // This process's own folder stays, since removal runs only when this process exits.
    EXPECT_TRUE (testsupport::processFolder().isDirectory());
}

// Without a display a JUCE program would look at ":0", which may be someone else's.
TEST (PrivateFolder, WithoutADisplayTheDisplayNamesNoServer)
{
    // DISPLAY is dropped from the child's environment, so isolateProcess in the child must set it
    // to a name in the child's own folder.
    auto child = startHelper ({"DISPLAY"});
    juce::StringPairArray values;
    ASSERT_TRUE (finish (child, values));
    EXPECT_TRUE (juce::File (values["display"]).isAChildOf (juce::File (values["process"]))) << values["display"];
}

// A forked child that exits must not take its parent's folder with it.
TEST (PrivateFolder, AForkedChildLeavesTheFolderAlone)
{
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // The forked child keeps the parent's recorded creator pid, so getpid() differs and the
        // removal returns without deleting anything.
        testsupport::detail::removeProcessFolder();
        // _exit skips atexit handlers, so only the explicit call above is under test.
        _exit (0);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (testsupport::processFolder().isDirectory());
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).isDirectory());
}

// Run by the tests above in a process of its own.
TEST (PrivateFolderHelper, DISABLED_PrintsItsFolders)
{
    // Each line carries the "folder:" prefix that finish looks for.
    std::printf ("folder:process=%s\n", testsupport::processFolder().getFullPathName().toRawUTF8());
    std::printf ("folder:settings=%s\n",
                 juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName().toRawUTF8());
    std::printf ("folder:documents=%s\n",
                 juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName().toRawUTF8());
    std::printf ("folder:display=%s\n", variable ("DISPLAY").toRawUTF8());
    // Flushed before gtest exits, because stdout is a pipe here and therefore fully buffered.
    std::fflush (stdout);
}
