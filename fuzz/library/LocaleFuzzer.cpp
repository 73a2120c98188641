// The same bytes read by two processors, one in the C locale and one with the process
// switched to a comma-decimal locale as a host switches it: as a plug-in state (and the
// state it then saves), as an individual patch file and as a bank file. Both must read
// the same values, set the same message and write the same bytes.
#include "FuzzAssertions.h"
#include "FuzzSupport.h"
#include "library/SafeParsing.h"
#include "support/CommaLocale.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace
{
std::string makeCommaLocale()
{
    std::string error;
    auto name = testsupport::commaLocale (error);
    if (name.empty())
    {
        std::fprintf (stderr, "tavu_fuzz_locale: cannot make a comma-decimal locale: %s\n", error.c_str());
        std::abort();
    }
    return name;
}

struct LocaleEnvironment
{
    fuzzsupport::Isolated isolated;              // first: before JUCE starts a thread or reads a folder
    std::string commaLocale = makeCommaLocale(); // sets LOCPATH, before any thread starts
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File patch = testsupport::freshFolder ("input").getChildFile ("input.tavupatch");
    Processor classic, switched;
};

LocaleEnvironment& environment()
{
    static LocaleEnvironment instance;
    return instance;
}

struct Reading
{
    std::vector<float> values;
    juce::String messages;
    juce::MemoryBlock saved;
};

void takeSound (Processor& processor, Reading& reading)
{
    for (auto* parameter : processor.getParameters())
        reading.values.push_back (parameter->getValue());
    reading.messages << processor.mediaStore.messageCopy() << "\n";
}

Reading read (Processor& processor, const juce::File& patch, const uint8_t* data, size_t size)
{
    Reading reading;
    processor.setStateInformation (data, (int) size);
    takeSound (processor, reading);
    processor.getStateInformation (reading.saved);

    reading.messages << (processor.soloParametersValid (Processor::readSoloState (patch)) ? "valid" : "invalid") << "\n";
    processor.applySolo (patch);
    takeSound (processor, reading);

    processor.openNativeBank (library::parseBankBytes (data, size), "fuzz.tavubank", 0, true);
    takeSound (processor, reading);
    return reading;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::expectAssertions (
        {fuzzsupport::xmlNameChecks, fuzzsupport::textInAState, fuzzsupport::emptyJsonKey, fuzzsupport::leakCountersAtExit});
    environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = ::environment();
    environment.patch.replaceWithData (data, size);

    const auto classic = read (environment.classic, environment.patch, data, size);

    // The C library's locale alone (as setlocale (LC_ALL, "") in a Qt host), or the C++
    // global locale too, as the input's first byte says.
    const auto how = size > 0 && (data[0] & 1) != 0 ? testsupport::LocaleSwitch::cLibraryAndCxx : testsupport::LocaleSwitch::cLibrary;
    std::optional<Reading> switched;
    {
        const testsupport::ScopedProcessLocale scope (environment.commaLocale, how);
        switched = read (environment.switched, environment.patch, data, size);
    }

    if (switched->values != classic.values || switched->messages != classic.messages || switched->saved != classic.saved)
    {
        std::fprintf (stderr, "tavu_fuzz_locale: the comma locale read the input differently.\nC locale:\n%s\ncomma locale:\n%s\n",
                      classic.messages.toRawUTF8(), switched->messages.toRawUTF8());
        for (size_t i = 0; i < classic.values.size() && i < switched->values.size(); ++i)
            if (classic.values[i] != switched->values[i])
                std::fprintf (stderr, "value %zu: %.9g in the C locale, %.9g in the comma locale\n", i, (double) classic.values[i],
                              (double) switched->values[i]);
        std::fprintf (stderr, "saved state: %s\n", switched->saved == classic.saved ? "the same" : "differs");
        std::abort();
    }
    return 0;
}
