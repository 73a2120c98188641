/*
 * Tests the MIDI CC popup menus that ccmenus builds from a map of parameter entries, and the
 * callbacks that apply a chosen item id to that map. Menus are read back through itemsOf, one
 * level at a time. Callbacks are called straight with result ids, as if an item had been picked,
 * through the fixture's choose and chooseSetting. The ids the tests rely on: 1 to 4 for the
 * parameter actions, 1000 + CC to assign a CC, 1 and 2 for the settings actions and 100 + channel
 * for the channel.
 */
#include "editor/CCMenus.h"
#include "midicc/MidiCCFixture.h"

#include <memory>
#include <vector>

namespace
{
// One menu item as shown; subMenu points into the PopupMenu it was read from and is valid only
// while that menu lives.
struct Shown
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
    bool header;
    const juce::PopupMenu* subMenu;
};

// Lists one level of a menu in order, section headers included; submenus are kept as pointers, not
// walked.
std::vector<Shown> itemsOf (const juce::PopupMenu& popup)
{
    std::vector<Shown> items;

    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.subMenu.get()});
    }

    return items;
}
} // namespace

class MidiCCMenu : public MidiCCTest
{
protected:
    // The component the callbacks are tied to; CallbacksDoNothingOnceTheTargetIsGone shows a
    // callback whose component has been deleted changes nothing.
    juce::Component target;

    // Builds the parameter menu's callback for the entry named id and calls it at once with
    // result.
    void choose (const char* id, int result) { ccmenus::menuCallback (map, target, index (id)) (result); }
    void chooseSetting (int result) { ccmenus::settingsCallback (map, target) (result); }
};

TEST_F (MidiCCMenu, ParameterMenuOfAFreshCutoff)
{
    const auto popup = ccmenus::buildMenu (map, index ("cutoff"));
    const auto items = itemsOf (popup);

    // A header, the four actions and the Assign CC submenu make six items.
    ASSERT_EQ (items.size(), 6u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "Filter cutoff (Hz) - MIDI CC 43");

    const char* texts[] = {"MIDI Learn", "Cancel Learn", "Remove assignment", "Restore default CC"};
    for (int i = 1; i <= 4; ++i)
    {
        EXPECT_EQ (items[(size_t) i].id, i);
        EXPECT_EQ (items[(size_t) i].text, texts[i - 1]);
        EXPECT_TRUE (items[(size_t) i].enabled);
        EXPECT_FALSE (items[(size_t) i].ticked);
        EXPECT_FALSE (items[(size_t) i].header);
    }

    EXPECT_EQ (items[5].text, "Assign CC");
    EXPECT_TRUE (items[5].enabled);
    ASSERT_NE (items[5].subMenu, nullptr);

    const auto ccs = itemsOf (*items[5].subMenu);
    // CCs 2 to 119 are 118 numbers; leaving out 32 and 64 leaves 116.
    ASSERT_EQ (ccs.size(), 116u);

    int expected = 2;
    for (const auto& item : ccs)
    {
        EXPECT_EQ (item.id, 1000 + expected);
        EXPECT_EQ (item.text, "CC " + juce::String (expected));
        EXPECT_TRUE (item.enabled);
        EXPECT_EQ (item.ticked, expected == 43) << expected;

        // Steps to the next listed CC, jumping over 32 and 64, so expected tracks the submenu
        // order.
        do
            ++expected;
        while (expected == 32 || expected == 64);
    }

    EXPECT_EQ (ccs.back().text, "CC 119");
}

TEST_F (MidiCCMenu, HeaderAndTickFollowTheCurrentAssignment)
{
    map.assign (index ("cutoff"), 74);
    auto popup = ccmenus::buildMenu (map, index ("cutoff"));
    auto items = itemsOf (popup);
    EXPECT_EQ (items[0].text, "Filter cutoff (Hz) - MIDI CC 74");

    int ticked = 0;
    for (const auto& item : itemsOf (*items[5].subMenu))
        if (item.ticked)
            ticked = item.id;
    EXPECT_EQ (ticked, 1074);

    // A cc of -1 is shown as unassigned and ticks no CC in the submenu.
    map.entries[(size_t) index ("cutoff")]->cc = -1;
    popup = ccmenus::buildMenu (map, index ("cutoff"));
    items = itemsOf (popup);
    EXPECT_EQ (items[0].text, "Filter cutoff (Hz) - MIDI CC: unassigned");
    for (const auto& item : itemsOf (*items[5].subMenu))
        EXPECT_FALSE (item.ticked) << item.text;
}

TEST_F (MidiCCMenu, UnknownParameterOpensNothing)
{
    // An unknown id opens no popup, so there is none for dismissAllActiveMenus to close.
    map.menu (target, "nosuchparam");
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (itemsOf (ccmenus::buildMenu (map, -1)).size(), 0u);
}

TEST_F (MidiCCMenu, AssignAndRestoreDefaultMoveTheCCBetweenEntries)
{
    choose ("cutoff", 1074);
    EXPECT_EQ (ccOf ("cutoff"), 74);
    EXPECT_EQ (ccOf ("scan"), -1);

    // Result 4 restores scan's default, CC 74, which takes it from cutoff: one CC is held by at
    // most one entry. Restoring cutoff to 43 then leaves scan alone.
    choose ("scan", 4);
    EXPECT_EQ (ccOf ("scan"), 74);
    EXPECT_EQ (ccOf ("cutoff"), -1);

    choose ("cutoff", 4);
    EXPECT_EQ (ccOf ("cutoff"), 43);
    EXPECT_EQ (ccOf ("scan"), 74);
}

TEST_F (MidiCCMenu, RemoveTouchesOnlyItsEntry)
{
    // Result 3 clears only cutoff; every other entry keeps its default.
    choose ("cutoff", 3);
    EXPECT_EQ (map.description ("cutoff"), "MIDI CC: unassigned");

    for (const auto& entry : map.entries)
    {
        if (entry->id != "cutoff")
        {
            EXPECT_EQ (entry->cc.load(), entry->defaultCC) << entry->id;
        }
    }

    choose ("cutoff", 4);
    EXPECT_EQ (map.description ("cutoff"), "MIDI CC 43");
}

TEST_F (MidiCCMenu, LearnIsReplacedAndCancelledFromAnyMenu)
{
    // Result 1 starts learning for its entry, a later learn from another entry replaces it, and
    // result 2 from any entry's menu cancels it.
    choose ("cutoff", 1);
    EXPECT_EQ (map.learnIndex.load(), index ("cutoff"));

    choose ("resonance", 1);
    EXPECT_EQ (map.learnIndex.load(), index ("resonance"));

    choose ("glide", 2);
    EXPECT_EQ (map.learnIndex.load(), -1);
}

TEST_F (MidiCCMenu, OtherResultsChangeNothing)
{
    choose ("cutoff", 1);

    // None of these ids is a listed item: 0 and -1, 5 and 99 beyond the actions, CCs 0, 1, 32, 64,
    // 120 and 127 (1000 + CC), and 2043. Learn and every CC stay as they were.
    for (int result : {0, -1, 5, 99, 999, 1000, 1001, 1032, 1064, 1120, 1127, 2043})
        choose ("cutoff", result);

    EXPECT_EQ (map.learnIndex.load(), index ("cutoff"));
    for (const auto& entry : map.entries)
        EXPECT_EQ (entry->cc.load(), entry->defaultCC) << entry->id;
}

TEST_F (MidiCCMenu, CallbackActsOnTheEntryItWasBuiltFor)
{
    // Shown for "cutoff"; the result arrives after other assignments changed.
    auto callback = ccmenus::menuCallback (map, target, index ("cutoff"));
    // Resonance takes CC 80 after the callback was built; the callback still acts on cutoff and
    // moves 80 from resonance to it.
    map.assign (index ("resonance"), 80);
    callback (1080);

    EXPECT_EQ (ccOf ("cutoff"), 80);
    EXPECT_EQ (ccOf ("resonance"), -1);
}

TEST_F (MidiCCMenu, CallbacksDoNothingOnceTheTargetIsGone)
{
    auto control = std::make_unique<juce::Component>();
    auto parameterCallback = ccmenus::menuCallback (map, *control, index ("cutoff"));
    auto settingsCallback = ccmenus::settingsCallback (map, *control);
    map.learnIndex = index ("resonance");
    map.channel = 5;
    // The component is deleted before any callback runs.
    control.reset();

    for (int result : {1, 2, 3, 4, 1074})
        parameterCallback (result);

    for (int result : {100, 116, 1, 2})
        settingsCallback (result);

    EXPECT_EQ (map.learnIndex.load(), index ("resonance"));
    EXPECT_EQ (map.channel.load(), 5);
    for (const auto& entry : map.entries)
        EXPECT_EQ (entry->cc.load(), entry->defaultCC) << entry->id;
}

TEST_F (MidiCCMenu, SettingsMenuStructure)
{
    const auto popup = ccmenus::buildSettings (map);
    const auto items = itemsOf (popup);

    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "Receive CC on");
    EXPECT_TRUE (items[0].enabled);
    ASSERT_NE (items[0].subMenu, nullptr);
    EXPECT_EQ (items[1].id, 1);
    EXPECT_EQ (items[1].text, "Restore Prologue CC defaults");
    EXPECT_EQ (items[2].id, 2);
    EXPECT_EQ (items[2].text, "Cancel MIDI Learn");

    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_TRUE (items[i].enabled);
        EXPECT_FALSE (items[i].ticked);
    }

    const auto channels = itemsOf (*items[0].subMenu);
    // All channels (id 100, channel 0) and channels 1 to 16 at 100 + n; a fresh map ticks channel
    // 1.
    ASSERT_EQ (channels.size(), 17u);
    EXPECT_EQ (channels[0].id, 100);
    EXPECT_EQ (channels[0].text, "All channels");

    for (int n = 0; n <= 16; ++n)
    {
        const auto& item = channels[(size_t) n];
        EXPECT_EQ (item.id, 100 + n);
        if (n > 0)
        {
            EXPECT_EQ (item.text, "Channel " + juce::String (n));
        }
        EXPECT_TRUE (item.enabled);
        EXPECT_EQ (item.ticked, n == 1) << n;
    }
}

TEST_F (MidiCCMenu, ChoosingAChannelMovesTheTick)
{
    // Id 100 sets channel 0, shown as All channels.
    chooseSetting (100);
    EXPECT_EQ (map.channel.load(), 0);

    auto channels = itemsOf (*itemsOf (ccmenus::buildSettings (map))[0].subMenu);
    EXPECT_TRUE (channels[0].ticked);
    EXPECT_FALSE (channels[1].ticked);

    chooseSetting (116);
    EXPECT_EQ (map.channel.load(), 16);
    channels = itemsOf (*itemsOf (ccmenus::buildSettings (map))[0].subMenu);
    EXPECT_TRUE (channels[16].ticked);
    EXPECT_FALSE (channels[0].ticked);
}

TEST_F (MidiCCMenu, RestoreDefaultsKeepsTheChannelAndCancelsLearn)
{
    map.channel = 9;
    choose ("cutoff", 1074);
    choose ("glide", 3);
    choose ("master", 1052);
    choose ("resonance", 1);

    // Settings result 1 restores every entry's default CC and cancels learn, but keeps channel 9.
    chooseSetting (1);

    for (const auto& entry : map.entries)
        EXPECT_EQ (entry->cc.load(), entry->defaultCC) << entry->id;
    EXPECT_EQ (map.learnIndex.load(), -1);
    EXPECT_EQ (map.channel.load(), 9);
}

TEST_F (MidiCCMenu, CancelMidiLearnAndOtherSettings)
{
    choose ("resonance", 1);
    choose ("cutoff", 1074);

    // Ids 0, 3, 99, 117 and 1000 name no settings item, so learn, channel (1, as in a fresh map)
    // and cutoff's CC 74 stay as they were.
    for (int result : {0, 3, 99, 117, 1000})
        chooseSetting (result);

    EXPECT_EQ (map.learnIndex.load(), index ("resonance"));
    EXPECT_EQ (map.channel.load(), 1);
    EXPECT_EQ (ccOf ("cutoff"), 74);

    chooseSetting (2);
    EXPECT_EQ (map.learnIndex.load(), -1);
    EXPECT_EQ (ccOf ("cutoff"), 74);
}
