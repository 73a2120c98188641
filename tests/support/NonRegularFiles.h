#pragma once

// Files that are not regular, for the tests of the file readers: a named pipe, whose open for reading
// waits for a writer, and a link to /dev/zero, which never ends. Each test makes them
// inside a folder of its own (a fixture's temporary folder, or testsupport::freshFolder).

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_MAC
#define TAVU_HAS_NON_REGULAR_FILES 1

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nonregular
{
inline bool makeFifo (const juce::File& file)
{
    return mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

inline bool makeZeroLink (const juce::File& file)
{
    return symlink ("/dev/zero", file.getFullPathName().toRawUTF8()) == 0;
}

// Runs action and tells whether it came back on its own within the given time. Should it
// still be waiting then, a writer opens and closes each of the given pipes, so that a
// reader blocked on one of them ends and the test fails instead of hanging.
inline bool returnsPromptly (const std::vector<juce::File>& pipes, const std::function<void()>& action, double seconds = 10.0)
{
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};

    std::thread watchdog (
        [&]
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
            while (!done.load())
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    for (const auto& pipe : pipes)
                    {
                        // Succeeds only while a reader has the pipe open.
                        const int fd = open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                        if (fd >= 0)
                        {
                            released = true;
                            close (fd);
                        }
                    }
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });

    const auto started = std::chrono::steady_clock::now();
    action();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    done = true;
    watchdog.join();
    return !released.load() && took.count() < seconds;
}
} // namespace nonregular
#endif
