/*
 * Builds, shows and answers the two popups that change the CC map. MidiCC::menu and
 * MidiCC::settings build a menu with buildMenu or buildSettings and show it asynchronously through
 * show. The chosen item ID later reaches menuResult or settingsResult through a callback that
 * holds the map by reference and ignores the result once the target component is gone. The item
 * IDs below are the only link between what a menu offers and what its result does, so both sides
 * must change together.
 */
#include "editor/CCMenus.h"

namespace
{
// Item IDs of the per-parameter menu.
constexpr int learnItem = 1;
constexpr int cancelLearnItem = 2;
constexpr int removeItem = 3;
constexpr int restoreDefaultItem = 4;
// CC n is item 1000 + n, so CC 0 to 127 take 1000 to 1127, clear of the four fixed items.
constexpr int assignItemBase = 1000;

// Item IDs of the settings menu.
constexpr int restoreDefaultsItem = 1;
constexpr int cancelMidiLearnItem = 2;
// Channel n is item 100 + n: 100 stands for all channels (0), and 101 to 116 for channels 1 to 16.
constexpr int channelItemBase = 100;

void menuResult (MidiCC& map, int index, int result)
{
    // The index was fixed when the menu was built, and the callback runs later, so it is checked
    // again before use.
    if (index < 0 || index >= (int) map.entries.size())
        return;

    auto& entry = *map.entries[(size_t) index];

    // Learn only marks the entry in learnIndex, and remove writes -1 straight into the entry. Any
    // other ID is read as a CC: 1042 gives 42, which is assigned only if isValidCC accepts it.
    if (result == learnItem)
        map.learnIndex = index;
    else if (result == cancelLearnItem)
        map.learnIndex = -1;
    else if (result == removeItem)
        entry.cc = -1;
    else if (result == restoreDefaultItem)
        map.assign (index, entry.defaultCC);
    else if (MidiCC::isValidCC (result - assignItemBase))
        map.assign (index, result - assignItemBase);
}

void settingsResult (MidiCC& map, int result)
{
    // A dismissed menu (result 0) and unknown IDs match no branch and change nothing.
    if (result >= channelItemBase && result <= channelItemBase + 16)
    {
        map.channel = result - channelItemBase;
    }
    else if (result == restoreDefaultsItem)
    {
        map.learnIndex = -1;

        // Each entry gets its own defaultCC written directly, without going through assign.
        for (auto& entry : map.entries)
            entry->cc = entry->defaultCC;
    }
    else if (result == cancelMidiLearnItem)
    {
        map.learnIndex = -1;
    }
}

// Shown with the look-and-feel of `target`, like the lists of the window's combo boxes.
void show (juce::PopupMenu popup, juce::Component& target, std::function<void (int)> callback)
{
    popup.setLookAndFeel (&target.getLookAndFeel());
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (callback));
}
} // namespace

namespace ccmenus
{
juce::PopupMenu buildMenu (const MidiCC& map, int index)
{
    juce::PopupMenu popup;

    if (index < 0 || index >= (int) map.entries.size())
        return popup;

    const auto& entry = *map.entries[(size_t) index];
    // Falls back to the parameter ID when the entry has no parameter; the name is cut to 60
    // characters.
    const auto name = entry.param != nullptr ? entry.param->getName (60) : entry.id;
    popup.addSectionHeader (name + " - " + map.description (entry.id));

    popup.addItem (learnItem, "MIDI Learn");
    popup.addItem (cancelLearnItem, "Cancel Learn");
    popup.addItem (removeItem, "Remove assignment");
    popup.addItem (restoreDefaultItem, "Restore default CC");

    // Read once; the item whose CC equals it gets a tick, so an entry at -1 ticks none.
    const int current = entry.cc.load();
    juce::PopupMenu assignMenu;

    for (int n = 0; n <= 127; ++n)
        if (MidiCC::isValidCC (n))
            assignMenu.addItem (assignItemBase + n, "CC " + juce::String (n), true, current == n);

    popup.addSubMenu ("Assign CC", assignMenu);
    return popup;
}

std::function<void (int)> menuCallback (MidiCC& map, juce::Component& target, int index)
{
    // The map must outlive the open menu. The SafePointer turns null when target is deleted, and
    // the result is then dropped.
    return [&map, safeTarget = juce::Component::SafePointer<juce::Component> (&target), index] (int result)
    {
        if (safeTarget != nullptr)
            menuResult (map, index, result);
    };
}

juce::PopupMenu buildSettings (const MidiCC& map)
{
    const int current = map.channel.load();

    juce::PopupMenu receive;
    receive.addItem (channelItemBase, "All channels", true, current == 0);

    for (int n = 1; n <= 16; ++n)
        receive.addItem (channelItemBase + n, "Channel " + juce::String (n), true, current == n);

    juce::PopupMenu popup;
    popup.addSubMenu ("Receive CC on", receive);
    popup.addItem (restoreDefaultsItem, "Restore Prologue CC defaults");
    popup.addItem (cancelMidiLearnItem, "Cancel MIDI Learn");
    return popup;
}

std::function<void (int)> settingsCallback (MidiCC& map, juce::Component& target)
{
    return [&map, safeTarget = juce::Component::SafePointer<juce::Component> (&target)] (int result)
    {
        if (safeTarget != nullptr)
            settingsResult (map, result);
    };
}
} // namespace ccmenus

void MidiCC::menu (juce::Component& target, const juce::String& parameterId)
{
    const int index = find (parameterId);

    // An unknown parameter ID (negative index) shows no menu.
    if (index < 0)
        return;

    show (ccmenus::buildMenu (*this, index), target, ccmenus::menuCallback (*this, target, index));
}

void MidiCC::settings (juce::Component& target)
{
    show (ccmenus::buildSettings (*this), target, ccmenus::settingsCallback (*this, target));
}
