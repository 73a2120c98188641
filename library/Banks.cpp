/*
 * Opens TAVU DUVE banks and applies one program of a bank as the current sound. openFactory parses
 * the compiled-in bank and hands it to openNativeBank, which checks the bank's shape, keeps its
 * program array in bankPrograms, optionally applies the chosen program through applyNative, and
 * then commits a browser list of native items. applyNative checks every parameter of a program
 * before touching the sound. Only then does it stop pending work, write all parameters, fill the
 * state's patch keys and notify the host. Each step holds stateLock, which both functions take.
 */
#include "library/ApplySound.h"
#include "library/BrowserState.h"
#include "library/FactoryBank.h"
#include "library/SafeParsing.h"

#include <cmath>

namespace
{
// Banks with more programs than this are refused whole, which also bounds the browser list built
// from them.
constexpr int maximumBankPrograms = 2000;

// The report shown for a bank program; a missing key reads as an empty string, so the line stays
// with nothing after its label.
juce::String bankReport (const juce::var& program)
{
    return "Original TAVU DUVE patch\nAuthor: " + program["author"].toString() + "\nCategory: " + program["category"].toString() +
           "\nFamily: " + program["style"].toString() + "\n\n" + program["description"].toString();
}

// A program's failure names the program as the browser counts it (from 1), with its name
// when it has one, so that the user can find it in the bank.
juce::String programFailure (const char* reason, int index, const juce::var& program)
{
    // For example, reason "Invalid TAVU patch", index 4 and name "Pad" give "Invalid TAVU patch:
    // program 5 (Pad)".
    auto text = juce::String (reason) + ": program " + juce::String (index + 1);
    const auto& name = program["name"];
    if (name.isString() && name.toString().isNotEmpty())
        text << " (" << name.toString() << ")";
    return text;
}
} // namespace

bool Processor::openFactory (int index, bool apply)
{
    // The text is decoded with its byte count, so the terminating NUL is not part of the parsed
    // JSON.
    const auto bank = library::parseBankText (juce::String::fromUTF8 (FactoryBank::text, FactoryBank::size));
    return openNativeBank (bank, library::factorySource, index, apply);
}

bool Processor::openNativeBank (const juce::var& bank, const juce::String& source, int index, bool apply)
{
    const juce::ScopedLock guard (stateLock);

    const auto& programs = bank["programs"];
    const auto* array = programs.getArray();
    // A bank fails here without changing bankPrograms or the browser, so the previous list stays
    // usable.
    if (bank["format"].toString() != "TAVU DUVE Bank" || array == nullptr || array->isEmpty() || array->size() > maximumBankPrograms)
    {
        mediaStore.message ("Invalid TAVU bank");
        return false;
    }

    // Kept so that a failed apply can restore the bank the browser list still points at.
    const auto previousPrograms = bankPrograms;
    bankPrograms = programs;

    const int count = array->size();
    // An out-of-range index lands on the nearest end, for example 7 with 2 programs gives 1, and
    // -3 gives 0.
    const int selected = library::clampIndex (index, count);

    if (apply && !applyNative (selected))
    {
        bankPrograms = previousPrograms;
        return false;
    }

    std::vector<BrowserItem> items;
    items.reserve ((size_t) count);
    // Native items carry only the program index; the file stays empty because applyNative reads
    // from bankPrograms.
    for (int k = 0; k < count; ++k)
        items.push_back ({juce::File(), k, true, false});

    library::commitBrowser (*this, std::move (items), selected, "tavuBank", source);
    return true;
}

bool Processor::applyNative (int index)
{
    const juce::ScopedLock guard (stateLock);

    const auto* programs = bankPrograms.getArray();
    if (programs == nullptr || index < 0 || index >= programs->size())
        return false;

    // A copy of the program var, so later reads of it keep working while bankPrograms is
    // reassigned.
    const auto program = programs->getReference (index);
    const auto name = program["name"].toString();
    const auto& parameters = program["parameters"];
    auto* object = parameters.getDynamicObject();
    if (name.isEmpty() || !parameters.isObject() || object == nullptr)
    {
        mediaStore.message (programFailure ("Invalid TAVU patch", index, program));
        return false;
    }

    // Every member is checked before anything is written, so one unknown id or bad value leaves
    // the current sound unchanged. Ids the program does not name are not checked here; they get
    // their defaults later.
    for (const auto& member : object->getProperties())
    {
        auto* parameter = apvts.getParameter (member.name.toString());
        const auto& value = member.value;
        if (parameter == nullptr || !(value.isInt() || value.isDouble() || value.isBool()))
        {
            mediaStore.message (programFailure ("Invalid TAVU parameter", index, program));
            return false;
        }

        // A bool value converts to 0 or 1, which is then range-checked like any number.
        const auto number = (float) value;
        const auto& range = parameter->getNormalisableRange();
        if (!std::isfinite (number) || number < range.start || number > range.end)
        {
            mediaStore.message (programFailure ("TAVU parameter out of range", index, program));
            return false;
        }
    }

    // Queued and running jobs are removed, waiting without a timeout, and pending updates and
    // sounding notes are stopped. Only then is the media cleared, so nothing left over can act on
    // the old sound.
    threadPool.removeAllJobs (true, -1);
    cancelPendingUpdate();
    engine.allNotesOff (0, false);
    mediaStore.publish (nullptr);

    // Parameters the program does not name are set to their defaults rather than keeping the
    // previous sound's values.
    library::writeSoundParameters (*this,
                                   [object] (const juce::String& id, float& value)
                                   {
                                       const juce::Identifier key (id);
                                       if (!object->hasProperty (key))
                                           return false;
                                       value = (float) object->getProperty (key);
                                       return true;
                                   });

    const auto author = program["author"].toString();
    const auto category = program["category"].toString();
    auto& state = apvts.state;
    state.setProperty ("importedName", name, nullptr);
    state.setProperty ("patchAuthor", author, nullptr);
    state.setProperty ("patchCategory", category, nullptr);
    state.setProperty ("importReport", bankReport (program), nullptr);

    mediaStore.message (category + " - " + author);
    // Set after the parameter writes; the release store makes those writes visible to any thread
    // that reads the flag with acquire.
    resetPending.store (true, std::memory_order_release);
    library::announceSoundChange (*this);
    return true;
}
