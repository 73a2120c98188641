#include "editor/Controls.h"
#include "library/LibraryFixtures.h"
#include "library/SafeParsing.h"
#include "prologue/PrologueFixtures.h"
#include "support/CommaLocale.h"

#include <charconv>
#include <functional>
#include <optional>

using namespace libtest;
using testsupport::LocaleSwitch;

// Every path on which text from outside becomes a number, or a number becomes text, runs
// in the classic "C" locale and again with the whole process switched to de_DE.UTF-8 (a
// comma for the decimal separator, a point between thousands, Unicode character classes)
// as a host leaves it. Both runs must read the same values and write the same bytes.
namespace
{
const std::string& commaLocale()
{
    static std::string error;
    static const std::string name = testsupport::commaLocale (error);
    if (name.empty())
        ADD_FAILURE() << "cannot make a comma-decimal locale: " << error;
    return name;
}

const std::pair<LocaleSwitch, const char*> switches[] = {{LocaleSwitch::cLibrary, "setlocale"},
                                                         {LocaleSwitch::cLibraryAndCxx, "std::locale::global"}};

// A float in the shortest text that reads back as the same float, the same in any locale.
juce::String exact (float value)
{
    char text[32];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, (size_t) (end - text));
}

// Every parameter's value in its own units, with the status message.
juce::String sound (Processor& processor)
{
    juce::String text;
    for (auto* base : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base))
            text << parameter->paramID << " = " << exact (parameter->convertFrom0to1 (parameter->getValue())) << "\n";
    return text + "status: " + status (processor);
}

// State bytes around an XML text written by hand.
juce::MemoryBlock stateBytesOf (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.getNumBytesAsUTF8() + 1);
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Fails with the lines where the switched run's text differs from the C locale's.
void expectSameText (const juce::String& switched, const juce::String& classic)
{
    if (switched == classic)
        return;
    const auto a = juce::StringArray::fromLines (switched), c = juce::StringArray::fromLines (classic);
    juce::String differences;
    for (int i = 0, shown = 0; i < std::max (a.size(), c.size()) && shown < 8; ++i)
        if (a[i] != c[i])
        {
            differences << "\n  in the C locale: " << c[i] << "\n  switched:        " << a[i];
            ++shown;
        }
    ADD_FAILURE() << "the text differs from the C locale's:" << differences;
}

const juce::String emSpace = juce::String::charToString (0x2003), ideographicSpace = juce::String::charToString (0x3000);

// Values as a state or a patch file holds them, as this system and a host write them.
const std::vector<std::pair<juce::String, juce::String>> fractionalValues = {
    {"cutoff", "11660.0"}, {"resonance", "0.62"}, {"attack", "0.0205"}, {"detune", "-7.25"}, {"lforate", "2.5e-1"}, {"wave1", "2.0"}};

void expectFractionalValues (Processor& processor)
{
    EXPECT_NEAR (value (processor, "cutoff"), 11660.0f, 0.01f);
    EXPECT_NEAR (value (processor, "resonance"), 0.62f, 1e-6f);
    EXPECT_NEAR (value (processor, "attack"), 0.0205f, 1e-6f);
    EXPECT_NEAR (value (processor, "detune"), -7.25f, 1e-5f);
    EXPECT_NEAR (value (processor, "lforate"), 0.25f, 1e-6f);
    EXPECT_EQ (value (processor, "wave1"), 2.0f);
}

struct Path
{
    const char* name;
    // Runs the path in a fresh processor and an empty folder (the same in every run) and
    // returns what it read or wrote; checks the C locale's result on the way.
    std::function<juce::String (Processor&, const juce::File&)> run;
};

const Path paths[] = {
    {"state restore",
     [] (Processor& processor, const juce::File&)
     {
         auto state = savedState (processor);
         for (auto child : state)
             for (const auto& [id, text] : fractionalValues)
                 if (child.getProperty ("id").toString() == id)
                     child.setProperty ("value", text, nullptr);
         restore (processor, state);
         expectFractionalValues (processor);
         return sound (processor);
     }},
    {"state save",
     [] (Processor& processor, const juce::File&)
     {
         for (const auto& [id, text] : fractionalValues)
             set (processor, id.toRawUTF8(), text.getFloatValue());
         juce::MemoryBlock block;
         processor.getStateInformation (block);
         const auto xml = juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9);
         EXPECT_TRUE (xml.contains ("value=\"0.62") && xml.contains ("value=\"11659.998046875\"")) << xml;
         return juce::String::toHexString (block.getData(), 8) + "\n" + xml.replace ("><", ">\n<");
     }},
    {"individual patch",
     [] (Processor& processor, const juce::File& folder)
     {
         auto tree = patchTree (fractionalValues);
         tree.setProperty ("patchAuthor", "Ann", nullptr);
         EXPECT_TRUE (processor.applySolo (writePatch (folder.getChildFile ("Warm.tavupatch"), tree)));
         expectFractionalValues (processor);
         return sound (processor) + "\nreport: " + processor.importReport();
     }},
    {"patch folder",
     [] (Processor& processor, const juce::File& folder)
     {
         writePatch (folder.getChildFile ("A.tavupatch"), patchTree (fractionalValues));
         writePatch (folder.getChildFile ("B.tavupatch"), patchTree ({{"time", "0.5"}}));
         EXPECT_TRUE (processor.openTavuSource (folder));
         EXPECT_EQ (itemNames (processor), juce::StringArray ({"A.tavupatch", "B.tavupatch"}));
         expectFractionalValues (processor);
         return itemNames (processor).joinIntoString ("|") + "\n" + sound (processor);
     }},
    {"bank",
     [] (Processor& processor, const juce::File& folder)
     {
         const juce::StringArray programs{programJson ("Glass", "\"cutoff\": 11660.0, \"resonance\": 0.62, \"attack\": 2.05e-2, "
                                                                "\"detune\": -7.25, \"lforate\": 0.25, \"wave1\": 2"),
                                          programJson ("Second", "\"time\": 0.5")};
         EXPECT_TRUE (processor.openTavuSource (writeText (folder.getChildFile ("Test.tavubank"), bankJson (programs))));
         expectFractionalValues (processor);
         return sound (processor) + "\nreport: " + processor.importReport();
     }},
    {"factory bank",
     [] (Processor& processor, const juce::File&)
     {
         juce::String text;
         for (int index = 0; index < 50; index += 7)
         {
             EXPECT_TRUE (processor.openFactory (index, true)) << index;
             text << sound (processor) << "\n";
         }
         return text;
     }},
    {"remembered folders",
     [] (Processor& processor, const juce::File& folder)
     {
         const auto settings = folder.getChildFile ("settings/browser.settings");
         const auto program = PrologueFixtures::writeProgram (folder.getChildFile ("Programs/One.prlgprog"), "One");
         EXPECT_TRUE (processor.rememberChooserDirectory (true, program, settings));
         EXPECT_TRUE (processor.rememberChooserDirectory (false, folder, settings));
         EXPECT_EQ (processor.chooserDirectory (true, settings), program.getParentDirectory());
         return settings.loadFileAsString() + "\n" + processor.chooserDirectory (true, settings).getFullPathName();
     }},
    {"prologue import and report",
     [] (Processor& processor, const juce::File& folder)
     {
         auto record = PrologueFixtures::initRecord ("Odd Values");
         // A cutoff and resonance between the curves' round values, and a ping-pong delay,
         // whose report note states its feedback as a decimal.
         PrologueFixtures::setWord (record, PrologueFixtures::mainBase + 44, 777);
         PrologueFixtures::setWord (record, PrologueFixtures::mainBase + 46, 333);
         PrologueFixtures::setByte (record, 72, 1);
         PrologueFixtures::setByte (record, 62, 1);
         PrologueFixtures::setWord (record, 63, 500);
         const auto bytes = PrologueFixtures::deflatedZip (PrologueFixtures::archiveEntries ({record}));
         const auto file = folder.getChildFile ("Odd.prlgprog");
         file.replaceWithData (bytes.getData(), bytes.getSize());
         EXPECT_TRUE (processor.importPrologue (file, 0, 0));
         EXPECT_TRUE (processor.importReport().contains ("feedback set to 0.3;")) << processor.importReport();
         return sound (processor) + "\nreport: " + processor.importReport();
     }},
    {"WAV import message",
     [] (Processor& processor, const juce::File&)
     {
         EXPECT_TRUE (processor.loadBytes (wavBytes (66150), "Ramp"));
         EXPECT_TRUE (status (processor).contains (" 1.50 s")) << status (processor);
         return status (processor);
     }},
    {"value boxes",
     [] (Processor& processor, const juce::File&)
     {
         juce::String text;
         for (auto* base : processor.getParameters())
         {
             auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
             if (dynamic_cast<juce::AudioParameterFloat*> (base) == nullptr && parameter->paramID != "root")
                 continue;
             Knob knob (processor, parameter->paramID, parameter->paramID);
             for (const double proportion : {0.0, 0.013, 0.25, 0.5, 0.777, 1.0})
             {
                 const auto shown = knob.slider.getTextFromValue (knob.slider.proportionOfLengthToValue (proportion));
                 text << parameter->paramID << " " << shown << " -> " << exact ((float) knob.slider.getValueFromText (shown)) << "\n";
             }
             for (const auto& typed : {juce::String ("1.5"), juce::String ("-6.5"), juce::String ("2 kHz"), juce::String ("20 ms"),
                                       juce::String ("45 %"), juce::String ("1e1"), juce::String ("1,5"), ideographicSpace + "1.5"})
                 text << parameter->paramID << " '" << typed << "' -> " << exact ((float) knob.slider.getValueFromText (typed)) << "\n";
         }
         EXPECT_TRUE (text.contains ("cutoff 18.00 kHz -> 18000\n")) << text;
         EXPECT_TRUE (text.contains ("lforate '1.5' -> 1.5\n")) << text;
         return text;
     }},
    {"parameter texts for the host",
     [] (Processor& processor, const juce::File&)
     {
         juce::String text;
         for (auto* parameter : processor.getParameters())
             for (const float normalised : {0.0f, 0.0137f, 0.5f, 0.9f, 1.0f})
             {
                 const auto shown = parameter->getText (normalised, 1024);
                 text << shown << " -> " << exact (parameter->getValueForText (shown)) << "\n";
             }
         return text;
     }},
    {"white space in a state's XML",
     [] (Processor& processor, const juce::File&)
     {
         // XML white space is ASCII: the state is not XML, and nothing changes.
         const auto bytes = stateBytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <RIZURIRE><PARAM id=\"cutoff\"" + emSpace +
                                          "value=\"1000.0\"/></RIZURIRE>");
         processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
         EXPECT_EQ (value (processor, "cutoff"), 3500.0f);
         return sound (processor);
     }},
    {"white space in a bank's JSON",
     [] (Processor& processor, const juce::File& folder)
     {
         auto text = bankJson ({programJson ("Glass", "\"cutoff\": 1000")});
         text = text.replace ("\"cutoff\": ", "\"cutoff\":" + emSpace);
         EXPECT_FALSE (processor.openTavuSource (writeText (folder.getChildFile ("Spaced.tavubank"), text)));
         EXPECT_EQ (status (processor), "Invalid TAVU bank");
         return sound (processor);
     }},
    {"letters in a state's XML",
     [] (Processor& processor, const juce::File&)
     {
         // An XML name's letters are ASCII (and the Latin-1 ones of JUCE's table): U+07C9
         // is no name character, so this is not XML, and nothing changes.
         const auto bytes = stateBytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <RIZURIRE><PARAM id=\"cutoff\"" +
                                          juce::String::charToString (0x7c9) + "value=\"1.0\" value=\"1000.0\"/></RIZURIRE>");
         processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
         EXPECT_EQ (value (processor, "cutoff"), 3500.0f);
         return sound (processor);
     }},
    {"case of a state's root tag",
     [] (Processor& processor, const juce::File&)
     {
         // Case is ignored within ASCII alone: a dotless i is no "I".
         const auto dotlessI = juce::String::charToString (0x131);
         const auto bytes = stateBytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <r" + dotlessI + "zur" + dotlessI +
                                          "re><PARAM id=\"cutoff\" value=\"1000.0\"/></r" + dotlessI + "zur" + dotlessI + "re>");
         processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
         EXPECT_EQ (value (processor, "cutoff"), 3500.0f);
         return sound (processor);
     }},
    {"natural order of a patch folder",
     [] (Processor& processor, const juce::File& folder)
     {
         const auto dotlessI = juce::String::charToString (0x131);
         for (const auto& name : {dotlessI + "a", juce::String ("Ib"),
                                  juce::String (juce::CharPointer_UTF8 ("\xc3\x89"
                                                                        "b")),
                                  juce::String ("ea"), juce::String (juce::CharPointer_UTF8 ("x\xdf\x89")), juce::String ("x9")})
             writePatch (folder.getChildFile (name + ".tavupatch"), patchTree ({{"time", "0.5"}}));
         EXPECT_TRUE (processor.openTavuSource (folder));
         return itemNames (processor).joinIntoString ("|");
     }},
};

// What the C locale's strtod reads of the whole trimmed text, or nothing when the text is
// not one finite number: the forms a patch or a state's value may take.
struct NumberForm
{
    juce::String text;
    std::optional<double> number;
};

const NumberForm numberForms[] = {
    {"0.5", 0.5},
    {" \t0.25\r\n", 0.25},
    {"+0.5", 0.5},
    {".75", 0.75},
    {"1.", 1.0},
    {"5e-1", 0.5},
    {"2.5E-1", 0.25},
    {"0x1p-2", 0.25},
    {"0X1.8P-1", 0.75},
    {"0,5", std::nullopt},
    {"1.000,5", std::nullopt},
    {"0.5e", std::nullopt},
    {"nan", std::nullopt},
    {"inf", std::nullopt},
    {"0.5Hz", std::nullopt},
    {"", std::nullopt},
    {emSpace + "0.5", std::nullopt},
    {"0.5" + ideographicSpace, std::nullopt},
    {juce::String::charToString (0xa0) + "0.5", std::nullopt},
};

// The number forms through each reader: the parser itself, a patch file (which applies
// what it reads) and a restored state (which keeps the current value of a value it
// cannot read).
void expectNumberForms()
{
    const auto folder = testsupport::freshFolder ("forms");
    for (const auto& form : numberForms)
    {
        SCOPED_TRACE ("value \"" + form.text + "\"");
        double number = -1.0;
        EXPECT_EQ (library::parseParameterNumber (form.text, number), form.number.has_value());
        if (form.number)
        {
            EXPECT_EQ (number, *form.number);
        }

        Processor patched;
        const auto patch = writePatch (folder.getChildFile ("Form.tavupatch"), patchTree ({{"resonance", form.text}}));
        EXPECT_EQ (patched.applySolo (patch), form.number.has_value()) << status (patched);
        EXPECT_EQ (value (patched, "resonance"), (float) form.number.value_or (0.15));

        Processor restored;
        set (restored, "resonance", 0.33f);
        auto state = savedState (restored);
        for (auto child : state)
            if (child.getProperty ("id").toString() == "resonance")
                child.setProperty ("value", form.text, nullptr);
        restore (restored, state);
        EXPECT_NEAR (value (restored, "resonance"), (float) form.number.value_or (0.33), 1e-7);
    }
}

TEST (CommaLocale, EveryPathReadsAndWritesAsInTheCLocale)
{
    const auto& locale = commaLocale();
    ASSERT_FALSE (locale.empty());
    const auto folder = testsupport::freshFolder ("locale");

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.name);
        const auto runIn = [&] (std::optional<LocaleSwitch> how)
        {
            folder.deleteRecursively();
            folder.createDirectory();
            std::optional<testsupport::ScopedProcessLocale> scope;
            if (how)
                scope.emplace (locale, *how);
            Processor processor;
            return path.run (processor, folder);
        };

        const auto classic = runIn (std::nullopt);
        for (const auto& [how, name] : switches)
        {
            SCOPED_TRACE (juce::String ("switched by ") + name);
            expectSameText (runIn (how), classic);
        }
    }
}

TEST (CommaLocale, NumberFormsReadAsTheCLocalesStrtodReadsThem)
{
    const auto& locale = commaLocale();
    ASSERT_FALSE (locale.empty());

    expectNumberForms();
    for (const auto& [how, name] : switches)
    {
        SCOPED_TRACE (juce::String ("switched by ") + name);
        const testsupport::ScopedProcessLocale scope (locale, how);
        expectNumberForms();
    }
}

// The switch itself: inside it the C library, and with the C++ switch iostreams too, read
// and write a comma; outside it the process is back in the C locale.
TEST (CommaLocale, TheSwitchReallyChangesTheProcessLocale)
{
    const auto& locale = commaLocale();
    ASSERT_FALSE (locale.empty());

    for (const auto& [how, name] : switches)
    {
        SCOPED_TRACE (name);
        {
            const testsupport::ScopedProcessLocale scope (locale, how);
            EXPECT_STREQ (std::localeconv()->decimal_point, ",");
            EXPECT_EQ (std::strtod ("0,5", nullptr), 0.5);
            std::ostringstream stream;
            stream << 0.5;
            EXPECT_EQ (stream.str(), how == LocaleSwitch::cLibraryAndCxx ? "0,5" : "0.5");
        }
        EXPECT_STREQ (std::localeconv()->decimal_point, ".");
        std::ostringstream stream;
        stream << 0.5;
        EXPECT_EQ (stream.str(), "0.5");
    }
}
} // namespace
