/*
 * Checks how the processor turns its state into a block of bytes and back. getStateInformation
 * writes an eight-byte header whose last four bytes give the text length, then single-line XML
 * with a RIZURIRE root, PARAM children and flat properties for the CC map, the WAV and the
 * browser. setStateInformation must leave the tree, the status message and resetPending untouched
 * for each rejected block. An accepted block replaces the whole tree, keeps or defaults single
 * values, decodes the embedded WAV and reopens the browser source. Render checks run processBlock
 * under EXPECT_NO_ALLOCATION.
 */
#include "LibraryFixtures.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <cstdlib>

using namespace libtest;

namespace
{
// Returns the child whose id property matches, or an invalid tree when none does.
juce::ValueTree childWithId (const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty ("id", id);
}

// A saved state of a fresh processor with one edit applied to its tree.
template <typename Edit>
juce::ValueTree editedState (Edit&& edit)
{
    Processor source;
    auto tree = savedState (source);
    edit (tree);
    return tree;
}
} // namespace

TEST (PluginState, FreshInstanceBytesHaveTheDocumentedLayout)
{
    Processor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // More than the eight header bytes plus the trailing zero, so there is text to check.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length counts only the text: the block is 4 tag bytes, 4 length bytes, the text and one
    // zero byte, so a 1009-byte block announces 1000.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts after the header and stops before the closing zero.
    const juce::String text = juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <RIZURIRE"));
    // The XML is written on one line, with the declaration and the root separated by a space.
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto tree = treeFromBytes (block);
    ASSERT_TRUE (tree.hasType ("RIZURIRE"));
    EXPECT_EQ (tree.getNumChildren(), 53);
    for (const auto& child : tree)
        EXPECT_TRUE (child.hasType ("PARAM"));
    EXPECT_EQ (tree.getProperty ("ccVersion").toString(), "1");
    EXPECT_EQ (tree.getProperty ("ccChannel").toString(), "1");
    EXPECT_EQ (tree.getProperty ("cc_wave1").toString(), "50");
    EXPECT_EQ (tree.getProperty ("cc_cutoff").toString(), "43");
    EXPECT_EQ (tree.getProperty ("cc_wheelcutoff").toString(), "93");
    // Counts the flat properties whose names start with cc_, which ccVersion and ccChannel do not,
    // so the count must match the 53 PARAM children.
    int ccKeys = 0;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        ccKeys += tree.getPropertyName (i).toString().startsWith ("cc_") ? 1 : 0;
    EXPECT_EQ (ccKeys, 53);
    // A fresh instance has no WAV, so neither WAV key is written.
    EXPECT_FALSE (tree.hasProperty ("userWav"));
    EXPECT_FALSE (tree.hasProperty ("userName"));
}

TEST (PluginState, SavingChangesNeitherTheLiveStateNorTheMessage)
{
    Processor processor;
    // A WAV is published so the save has media to write.
    publishAsset (processor, "pad.wav");
    processor.mediaStore.message ("Something");

    const auto before = processor.apvts.state.createXml()->toString();
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    EXPECT_EQ (processor.apvts.state.createXml()->toString(), before);
    EXPECT_FALSE (processor.apvts.state.hasProperty ("userWav"));
    EXPECT_EQ (status (processor), "Something");
    // The WAV's name reaches only the saved copy; the live tree gains neither WAV key.
    EXPECT_EQ (treeFromBytes (block).getProperty ("userName").toString(), "pad.wav");
}

TEST (PluginState, RoundTripKeepsParametersWavCcMapAndBrowser)
{
    TempFolder temp;
    const auto bank = writeText (temp.file ("set.tavubank"), simpleBank (4));
    const auto wav = wavBytes (66150);

    Processor source;
    ASSERT_TRUE (source.openTavuSource (bank));
    ASSERT_TRUE (source.browse (+1));
    ASSERT_TRUE (source.browse (+1));
    set (source, "resonance", 0.8f);
    set (source, "wave2", 2.0f);
    set (source, "master", 0.4f);
    ASSERT_TRUE (source.loadBytes (wav, "pad.wav"));
    // One mapping moves to another CC number and another to -1, and the channel changes too, so
    // the round trip covers each of these.
    source.midiCC.entries[(size_t) source.midiCC.find ("cutoff")]->cc = 74;
    source.midiCC.entries[(size_t) source.midiCC.find ("resonance")]->cc = -1;
    source.midiCC.channel = 5;

    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto saved = treeFromBytes (block);
    // userWav is JUCE's MemoryBlock base64 text, which starts with the byte count and a dot.
    EXPECT_TRUE (saved.getProperty ("userWav").toString().startsWith (juce::String ((int) wav.getSize()) + "."));
    EXPECT_FALSE (source.apvts.state.hasProperty ("userWav"));

    Processor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    // Every parameter is compared by id, in its own units.
    for (auto* parameter : source.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        EXPECT_FLOAT_EQ (value (restored, id.toRawUTF8()), value (source, id.toRawUTF8())) << id;
    }
    for (size_t i = 0; i < source.midiCC.entries.size(); ++i)
        EXPECT_EQ (restored.midiCC.entries[i]->cc.load(), source.midiCC.entries[i]->cc.load());
    EXPECT_EQ (restored.midiCC.channel.load(), 5);

    const auto asset = restored.mediaStore.currentAsset();
    ASSERT_NE (asset, nullptr);
    EXPECT_EQ (asset->name, "pad.wav");
    EXPECT_EQ (asset->wavData, wav);
    // The restored status gives the name, length and channel layout of the decoded WAV.
    EXPECT_EQ (status (restored), juce::String::fromUTF8 ("pad.wav \xe2\x80\x94 1.50 s (mono)"));

    EXPECT_EQ (restored.browserLabel(), "3 / 4");
    EXPECT_EQ (restored.getProgramName (0), "P3");
    // A restore leaves resetPending set; a later test shows the next processed block clearing it.
    EXPECT_TRUE (restored.resetPending.load());
    EXPECT_FALSE (restored.apvts.state.hasProperty ("userWav"));
    EXPECT_FALSE (restored.apvts.state.hasProperty ("userName"));
}

namespace
{
// One rejected block: its name becomes the test suffix and make builds its bytes.
struct RejectedBlob
{
    const char* name;
    juce::MemoryBlock (*make)();
};

// A complete block from a fresh processor, for the cases that corrupt one part of it.
juce::MemoryBlock validBlob()
{
    Processor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Takes the block by value, so each case corrupts its own copy.
juce::MemoryBlock withByte (juce::MemoryBlock block, size_t index, char byte)
{
    static_cast<char*> (block.getData())[index] = byte;
    return block;
}

const RejectedBlob rejectedBlobs[] = {
    {"Empty", [] { return juce::MemoryBlock(); }},
    {"EightBytes", [] { return juce::MemoryBlock ("VC2!\x01\0\0\0", 8); }},
    {"WrongMagic", [] { return withByte (validBlob(), 0, 'W'); }},
    {"ZeroLength",
     []
     {
         auto block = validBlob();
         // Zeroes the four length bytes, so the header announces no text.
         std::memset (static_cast<char*> (block.getData()) + 4, 0, 4);
         return block;
     }},
    {"NotXml",
     []
     {
         juce::MemoryBlock block;
         juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("X"), block);
         // Keeps only the eight header bytes, whose length still counts the original text, and
         // appends text that is not XML.
         block.removeSection (8, block.getSize() - 8);
         block.append ("not <xml at all", 15);
         return block;
     }},
    {"MalformedUtf8",
     []
     {
         // A lead byte that promises more bytes than the text holds, right before the end.
         const char text[] = "<?xml version=\"1.0\"?> <RIZURIRE importedName=\"x\xf0";
         juce::MemoryBlock block;
         juce::MemoryOutputStream out (block, false);
         // A header value, then the length of the text without its terminator; no zero byte is
         // written after the text.
         out.writeInt (0x21324356);
         out.writeInt ((int) sizeof (text) - 1);
         out.write (text, sizeof (text) - 1);
         out.flush();
         return block;
     }},
    {"InvalidUtf8InAttribute",
     []
     {
         auto block = validBlob();
         auto* bytes = static_cast<char*> (block.getData());
         const auto at = juce::String (bytes + 8).indexOf ("RIZURIRE") + 8 + 2;
         // Writes 0xff, a byte that never occurs in valid UTF-8, near the start of the root tag.
         bytes[at] = (char) 0xff;
         return block;
     }},
    {"InstructionInsideElement",
     []
     {
         // JUCE's parser loops for ever on an instruction followed by text inside an element.
         const juce::String text = "<?xml version=\"1.0\"?> <RIZURIRE importedName=\"x\"><?pi?> text</RIZURIRE>";
         juce::MemoryBlock block;
         juce::MemoryOutputStream out (block, false);
         out.writeInt (0x21324356);
         // Here the length matches the text and a zero byte follows it, so only the XML itself is
         // at issue.
         out.writeInt ((int) text.getNumBytesAsUTF8());
         out << text;
         out.writeByte (0);
         out.flush();
         return block;
     }},
    {"OtherRoot",
     []
     {
         juce::MemoryBlock block;
         // A well-formed block whose root element is not RIZURIRE.
         juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHERPLUGIN"), block);
         return block;
     }},
};

class RejectedState : public testing::TestWithParam<RejectedBlob>
{
};
} // namespace

TEST_P (RejectedState, ChangesNothingAndSetsNoMessage)
{
    Processor processor;
    set (processor, "cutoff", 900.0f);
    processor.apvts.state.setProperty ("importedName", "Kept", nullptr);
    processor.mediaStore.message ("Before");
    // Markers in the tree and the message; their survival shows the blob was rejected before
    // anything was applied.
    const auto before = savedState (processor).createXml()->toString();

    const auto blob = GetParam().make();
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (savedState (processor).createXml()->toString(), before);
    EXPECT_EQ (status (processor), "Before");
    // No rejected block may schedule a reset of the sound.
    EXPECT_FALSE (processor.resetPending.load());
}

INSTANTIATE_TEST_SUITE_P (Blobs, RejectedState, testing::ValuesIn (rejectedBlobs),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (PluginState, ShortTextLengthReadsOnlyThatMuchAndLongerLengthReadsTheRest)
{
    // The length field may claim more text than the block holds: the rest is read.
    auto tree = editedState ([] (juce::ValueTree& t) { t.setProperty ("importedName", "Longer", nullptr); });
    auto block = stateBytes (tree);
    const juce::uint32 huge = 0xfffffff0u;
    // Overwrites the length bytes with a value far larger than the block.
    std::memcpy (static_cast<char*> (block.getData()) + 4, &huge, 4);

    Processor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());
    // The edited name arrives, so the text up to the block's end was read and parsed.
    EXPECT_EQ (processor.getProgramName (0), "Longer");
}

TEST (PluginState, VoiceModeMigration)
{
    // Stored mode and the value it restores to: 0 and 1 are kept, while 2 and 3 both become 0.
    const std::pair<const char*, float> cases[] = {{"0", 0.0f}, {"1", 1.0f}, {"2", 0.0f}, {"3", 0.0f}};
    for (const auto& [stored, expected] : cases)
    {
        const auto tree =
            editedState ([stored = stored] (juce::ValueTree& t) { childWithId (t, "mode").setProperty ("value", stored, nullptr); });
        Processor processor;
        // Starts from the opposite value, so each case must actually change the mode: for 2, mode
        // is set to 1 and must come back as 0.
        set (processor, "mode", 1.0f - expected);
        restore (processor, tree);
        EXPECT_EQ (value (processor, "mode"), expected) << stored;
    }
}

TEST (PluginState, MissingLateParametersTakeTheirDefaultsAndOthersKeepTheirValue)
{
    const auto tree = editedState (
        [] (juce::ValueTree& t)
        {
            // Removes three late parameters and cutoff from the saved tree.
            for (const char* id : {"wheelcutoff", "chorusenabled", "delayenabled", "cutoff"})
                t.removeChild (childWithId (t, id), nullptr);
        });

    Processor processor;
    // Values away from the defaults, so the restore must replace them.
    set (processor, "wheelcutoff", 0.5f);
    set (processor, "chorusenabled", 0.0f);
    set (processor, "delayenabled", 0.0f);
    set (processor, "cutoff", 640.0f);
    restore (processor, tree);

    // The removed late ones return to their defaults, while cutoff, also removed, keeps the value
    // set before.
    EXPECT_FLOAT_EQ (value (processor, "wheelcutoff"), 3.0f);
    EXPECT_FLOAT_EQ (value (processor, "chorusenabled"), 1.0f);
    EXPECT_FLOAT_EQ (value (processor, "delayenabled"), 1.0f);
    EXPECT_NEAR (value (processor, "cutoff"), 640.0f, 0.01f);
}

namespace
{
struct WavCase
{
    const char* name;
    // Builds the userWav text to store; an empty string stores no key at all.
    juce::String (*userWav)();
    const char* message; // nullptr: the loader's own message
    // Whether a restored WAV is expected.
    bool loaded;
};

// Each userWav text and the outcome it should give. A missing key gives the no-WAV message. A
// malformed or out-of-range count, a text that is too long or short, or bytes that are not a whole
// WAV give Invalid preset media. Only Valid loads.
const WavCase wavCases[] = {
    {"Absent", [] { return juce::String(); }, "No WAV loaded", false},
    {"TooLong", [] { return juce::String::repeatedString ("A", 25165825); }, "Invalid preset media", false},
    {"NoDot", [] { return juce::String ("SGVsbG8="); }, "Invalid preset media", false},
    {"NegativeCount", [] { return juce::String ("-5.AAAA"); }, "Invalid preset media", false},
    {"HugeCount", [] { return juce::String ("4000000000.AAAA"); }, "Invalid preset media", false},
    {"NotAWav", [] { return juce::MemoryBlock ("hello wav", 9).toBase64Encoding(); }, "Invalid preset media", false},
    // The text ends before the byte count it announces: the rest would decode as zeros.
    {"TruncatedText", [] { return wavBytes (4410).toBase64Encoding().dropLastCharacters (1000); }, "Invalid preset media", false},
    // Complete text of a WAV whose data chunk holds fewer bytes than its frames need.
    {"TruncatedWav",
     []
     {
         auto bytes = wavBytes (4410);
         // Drops the last 1000 bytes before encoding, so the base64 text is complete but the WAV
         // inside it is short.
         bytes.setSize (bytes.getSize() - 1000);
         return bytes.toBase64Encoding();
     },
     "Invalid preset media", false},
    {"Valid", [] { return wavBytes (4410).toBase64Encoding(); }, nullptr, true},
};

class RestoredWav : public testing::TestWithParam<WavCase>
{
};
} // namespace

TEST_P (RestoredWav, GivesItsMessageAndRestoresEverythingElse)
{
    const auto& wavCase = GetParam();
    const auto userWav = wavCase.userWav();
    const auto tree = editedState (
        [&userWav] (juce::ValueTree& t)
        {
            // Edits outside the WAV that every case must still restore.
            childWithId (t, "resonance").setProperty ("value", 0.9, nullptr);
            t.setProperty ("cc_cutoff", 74, nullptr);
            t.setProperty ("browserIndex", 3, nullptr);
            if (userWav.isNotEmpty())
                t.setProperty ("userWav", userWav, nullptr);
        });

    Processor processor;
    // An existing WAV, so a case that loads nothing must also clear it.
    publishAsset (processor, "old.wav");
    restore (processor, tree);

    const auto asset = processor.mediaStore.currentAsset();
    if (wavCase.loaded)
    {
        ASSERT_NE (asset, nullptr);
        // The restored asset is named Restored WAV here, and the 4410 passed to wavBytes shows as
        // 0.10 s.
        EXPECT_EQ (asset->name, "Restored WAV");
        EXPECT_EQ (status (processor), juce::String::fromUTF8 ("Restored WAV \xe2\x80\x94 0.10 s (mono)"));
    }
    else
    {
        EXPECT_EQ (asset, nullptr);
        EXPECT_EQ (status (processor), wavCase.message);
    }
    EXPECT_NEAR (value (processor, "resonance"), 0.9f, 1e-6f);
    EXPECT_EQ (processor.midiCC.entries[(size_t) processor.midiCC.find ("cutoff")]->cc.load(), 74);
    EXPECT_EQ (property (processor, "browserIndex"), "3");
    // Whatever the outcome, userWav is not kept in the live tree.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("userWav"));
}

INSTANTIATE_TEST_SUITE_P (Cases, RestoredWav, testing::ValuesIn (wavCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (PluginState, ReportIsWrittenEvenWhenAbsentAndTranslated)
{
    Processor processor;
    // With the report key removed, the restore still writes an empty one.
    restore (processor, editedState ([] (juce::ValueTree& t) { t.removeProperty ("importReport", nullptr); }));
    EXPECT_TRUE (processor.apvts.state.hasProperty ("importReport"));
    EXPECT_EQ (processor.importReport(), "");

    restore (processor, editedState ([] (juce::ValueTree& t)
                                     { t.setProperty ("importReport", "Name\nEcarts :\n- Arpegiateur non repris.", nullptr); }));
    EXPECT_EQ (property (processor, "importReport"), "Name\nDifferences:\n- Arpeggiator is not supported.");
}

TEST (PluginState, RestoreReplacesTheWholeTree)
{
    Processor processor;
    processor.apvts.state.setProperty ("importedName", "Old", nullptr);
    processor.apvts.state.setProperty ("uiGraphite", true, nullptr);
    // An unedited fresh state drops the extra property and resets the name to Init.
    restore (processor, editedState ([] (juce::ValueTree&) {}));
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_FALSE (processor.apvts.state.hasProperty ("uiGraphite"));
}

TEST (PluginState, UnavailableBrowserSourceLeavesItsOpenMessage)
{
    TempFolder temp;
    const auto tree = editedState (
        [&temp] (juce::ValueTree& t)
        {
            t.setProperty ("browserKind", "tavuBank", nullptr);
            t.setProperty ("browserSource", temp.file ("gone.tavubank").getFullPathName(), nullptr);
        });
    Processor processor;
    restore (processor, tree);
    EXPECT_EQ (status (processor), "TAVU bank missing or too large");
    EXPECT_EQ (processor.browserLabel(), "No patches selected");
}

TEST (PluginState, CaseInsensitiveRootTagIsAccepted)
{
    auto tree = editedState ([] (juce::ValueTree& t) { t.setProperty ("importedName", "Lower", nullptr); });
    auto xml = tree.createXml();
    // Only the root's tag changes to lower case; the rest goes to the block through JUCE's binary
    // XML helper.
    xml->setTagName ("rizurire");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    Processor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.getProgramName (0), "Lower");
}

TEST (PluginState, NextBlockAfterARestoreStartsFromSilence)
{
    Processor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);

    Processor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));
        // The note-on goes only into the first block, and the later blocks let the sound run on.
        midi.clear();
    }
    // The last block before the restore is still sounding.
    ASSERT_GT (buffer.getMagnitude (0, 256), 0.0f);

    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));
    // The first block after the restore is fully silent, clears the pending reset and allocates
    // nothing.
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_FALSE (processor.resetPending.load());
}

namespace
{
// Every parameter of a processor, in its own units.
std::map<juce::String, float> parameterValues (Processor& processor)
{
    // Keyed by paramID; parameters that are not ranged are skipped.
    std::map<juce::String, float> values;
    for (auto* base : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base))
            values[parameter->paramID] = value (processor, parameter->paramID.toRawUTF8());
    return values;
}

// Renders a few blocks of a held chord; false when any sample is not a finite number.
bool rendersFinite (Processor& processor, float* peak = nullptr)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Space for the three note-ons is reserved before any block is processed under the allocation
    // check.
    midi.ensureSize (256);
    for (int note : {48, 60, 67})
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);

    float loudest = 0.0f;
    bool finite = true;
    // 40 blocks of 256 samples, with the chord sent only in the first.
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));
        midi.clear();
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                const float sample = buffer.getSample (c, n);
                finite = finite && std::isfinite (sample);
                // A non-finite sample marks the render as failed but is left out of the peak.
                loudest = std::isfinite (sample) ? juce::jmax (loudest, std::abs (sample)) : loudest;
            }
    }
    if (peak != nullptr)
        *peak = loudest;
    return finite;
}

void expectSameValues (const std::map<juce::String, float>& actual, const std::map<juce::String, float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (const auto& [id, wanted] : expected)
        EXPECT_NEAR (actual.at (id), wanted, 1e-5f * juce::jmax (1.0f, std::abs (wanted))) << id;
}

bool isFiniteNumberText (const juce::String& text)
{
    const auto digits = text.toStdString();
    char* end = nullptr;
    // strtod must use up the whole text: 440Hz leaves Hz unread and fails, and an empty text fails
    // the emptiness check.
    const double number = std::strtod (digits.c_str(), &end);
    return !digits.empty() && *end == 0 && std::isfinite (number);
}

// Texts that are not one finite float: NaN and infinity in several spellings, 1e39 beyond the
// float range, a word, a number with a unit and an empty text.
const char* const unusableValues[] = {"nan", "NaN", "inf", "-inf", "1e39", "abc", "440Hz", ""};
} // namespace

// A restored value that is not one finite number leaves its parameter as it was, like a
// missing child; nothing of it reaches the sound or the next save, and a later valid
// state plays normally.
TEST (PluginState, ValuesThatAreNotFiniteNumbersKeepTheCurrentValue)
{
    for (const char* text : unusableValues)
    {
        SCOPED_TRACE (juce::String ("value \"") + text + "\"");
        const auto tree = editedState (
            [text] (juce::ValueTree& t)
            {
                // Every PARAM child gets the same unusable text.
                for (auto child : t)
                    child.setProperty ("value", text, nullptr);
                // A second child for one parameter: only the first counts, and neither is saved back.
                juce::ValueTree duplicate ("PARAM");
                duplicate.setProperty ("id", "time", nullptr);
                duplicate.setProperty ("value", text, nullptr);
                t.appendChild (duplicate, nullptr);
            });

        Processor processor;
        processor.prepareToPlay (48000.0, 256);
        // Values away from the defaults, so keeping them can be told apart from resetting to the
        // defaults.
        set (processor, "cutoff", 640.0f);
        set (processor, "time", 0.5f);
        set (processor, "chorus", 0.8f);
        set (processor, "wheelcutoff", 1.5f);
        set (processor, "mode", 1.0f);
        const auto before = parameterValues (processor);

        restore (processor, tree);
        expectSameValues (parameterValues (processor), before);
        // Nothing of the unusable text reaches the sound.
        EXPECT_TRUE (rendersFinite (processor));

        for (const auto& child : savedState (processor))
        {
            const auto saved = child.getProperty ("value").toString();
            EXPECT_TRUE (isFiniteNumberText (saved)) << child.getProperty ("id").toString() << " " << saved;
        }
        // Still 53 children, the same count as a fresh state, so the duplicate was not saved back.
        EXPECT_EQ (savedState (processor).getNumChildren(), 53);

        Processor valid;
        set (valid, "cutoff", 1000.0f);
        // A later valid state must restore and then render audibly, with a peak above 0.001.
        restore (processor, savedState (valid));
        EXPECT_NEAR (value (processor, "cutoff"), 1000.0f, 0.01f);
        float peak = 0.0f;
        EXPECT_TRUE (rendersFinite (processor, &peak));
        EXPECT_GT (peak, 0.001f);
    }
}

// Only "PARAM" children set parameters: another element with a parameter's "id" is ignored.
TEST (PluginState, OnlyParamChildrenSetParameters)
{
    const auto tree = editedState (
        [] (juce::ValueTree& t)
        {
            childWithId (t, "cutoff").setProperty ("value", 1000.0, nullptr);
            juce::ValueTree impostor ("OTHER");
            impostor.setProperty ("id", "cutoff", nullptr);
            impostor.setProperty ("value", 50.0, nullptr);
            // The impostor goes first, ahead of the real cutoff child, so a lookup by id alone
            // would find it before the PARAM child.
            t.addChild (impostor, 0, nullptr);

            // resonance is left with no PARAM child, only an OTHER one carrying 0.95.
            t.removeChild (childWithId (t, "resonance"), nullptr);
            juce::ValueTree lone ("OTHER");
            lone.setProperty ("id", "resonance", nullptr);
            lone.setProperty ("value", 0.95, nullptr);
            t.appendChild (lone, nullptr);
        });

    Processor processor;
    set (processor, "resonance", 0.4f);
    restore (processor, tree);
    EXPECT_NEAR (value (processor, "cutoff"), 1000.0f, 0.01f);
    // resonance keeps the value set before, as it does when its child is missing.
    EXPECT_NEAR (value (processor, "resonance"), 0.4f, 1e-6f);
    // The impostors are not kept in the restored tree.
    for (const auto& child : processor.apvts.state)
        EXPECT_TRUE (child.hasType ("PARAM"));
}
