#pragma once

// A locale whose decimal separator is a comma, made by the test process for itself, and
// a scope that switches the whole process to it as a host does: a host that calls
// setlocale (LC_ALL, "") at start-up under de_DE (every Qt host does) changes what the C
// library's number functions read and write for the plug-in in its process too.
// Header-only.

#include "support/PrivateFolder.h"

#include <clocale>
#include <cstring>
#include <juce_core/juce_core.h>
#include <locale>
#include <string>

namespace testsupport
{
// The name of a comma-decimal locale: localedef compiles de_DE.UTF-8 from the system's
// locale sources (Debian's locales package) into the private folder, and LOCPATH points
// there, so no locale needs to be installed on the machine. Empty when it cannot be
// made, with the reason in error. The first call sets LOCPATH: make it before any
// thread starts.
inline std::string commaLocale (std::string& error)
{
    static std::string name, reason;
    static bool tried = false;

    if (!tried)
    {
        tried = true;
        const auto folder = processFolder().getChildFile ("locales");
        folder.createDirectory();
        const auto target = folder.getChildFile ("de_DE.UTF-8");

        juce::ChildProcess localedef;
        juce::String output;
        if (localedef.start (juce::StringArray{"localedef", "-i", "de_DE", "-f", "UTF-8", target.getFullPathName()}))
            output = localedef.readAllProcessOutput().trim();
        else
            output = "localedef cannot be started";

        detail::setVariable ("LOCPATH", folder.getFullPathName().toStdString());

        // Asked through setlocale: newlocale keeps a little of LOCPATH each time (glibc).
        if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
            reason = "localedef made no de_DE.UTF-8 (its sources come with the locales package, see tools/install-deps.sh): " +
                     output.toStdString();
        else if (std::strcmp (std::localeconv()->decimal_point, ",") != 0)
            reason = std::string ("the de_DE.UTF-8 made by localedef has the decimal separator ") + std::localeconv()->decimal_point;
        else
            name = "de_DE.UTF-8";
        std::setlocale (LC_ALL, "C");
    }

    error = reason;
    return name;
}

// How a host switches its process to a locale: the C library's alone, as
// setlocale (LC_ALL, "") does in every Qt host, or the global C++ locale's numbers too
// (std::locale::global, here with de_DE's number punctuation: a comma before the
// decimals, a point between thousands; the standard library's named locales would ask
// newlocale, which keeps a little of LOCPATH each time).
enum class LocaleSwitch
{
    cLibrary,
    cLibraryAndCxx
};

struct CommaNumbers : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Switches the process to the named locale for the scope's lifetime, then puts back the
// classic "C" locale in which every program starts.
class ScopedProcessLocale
{
public:
    ScopedProcessLocale (const std::string& name, LocaleSwitch how)
    {
        if (std::setlocale (LC_ALL, name.c_str()) == nullptr)
            detail::giveUp ("setlocale cannot switch to " + name);
        if (how == LocaleSwitch::cLibraryAndCxx)
            std::locale::global (std::locale (std::locale::classic(), new CommaNumbers));
    }

    ~ScopedProcessLocale()
    {
        std::locale::global (std::locale::classic());
        std::setlocale (LC_ALL, "C");
    }

    ScopedProcessLocale (const ScopedProcessLocale&) = delete;
    ScopedProcessLocale& operator= (const ScopedProcessLocale&) = delete;
};
} // namespace testsupport
