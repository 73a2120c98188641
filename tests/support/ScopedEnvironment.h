#pragma once

// An environment variable or the working folder changed for one scope and put back at
// its end, for tests that give JUCE another HOME or working folder. Raw bytes: the point
// is often a value that no juce::String can hold. Header-only: the fuzzers use it too.
// Call from one thread only, with no other thread reading the environment (setenv is
// not thread-safe).

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace testsupport
{
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, const std::string& value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        ::setenv (name, value.c_str(), 1);
    }

    ~ScopedVariable()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedVariable (const ScopedVariable&) = delete;
    ScopedVariable& operator= (const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

class ScopedWorkingFolder
{
public:
    // entered is false when the folder could not be entered (the working folder is then
    // unchanged).
    explicit ScopedWorkingFolder (const std::string& folder)
    {
        if (char* old = ::getcwd (nullptr, 0))
        {
            previous = old;
            std::free (old);
            entered = ::chdir (folder.c_str()) == 0;
        }
    }

    ~ScopedWorkingFolder()
    {
        if (entered && ::chdir (previous.c_str()) != 0)
            std::abort(); // every later relative path would name something else
    }

    ScopedWorkingFolder (const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator= (const ScopedWorkingFolder&) = delete;

    bool entered = false;

private:
    std::string previous;
};
} // namespace testsupport
