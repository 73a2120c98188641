#pragma once

#include "midicc/MidiCC.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The two popups that change the CC map from the window: the per-parameter menu and the
// settings menu. MidiCC::menu and MidiCC::settings show them; these are the pieces they are
// made of: the popup as it would be shown, and the result callback it is shown with, which
// does nothing once `target` is gone.
namespace ccmenus
{
juce::PopupMenu buildMenu (const MidiCC& map, int index);
std::function<void (int)> menuCallback (MidiCC& map, juce::Component& target, int index);

juce::PopupMenu buildSettings (const MidiCC& map);
std::function<void (int)> settingsCallback (MidiCC& map, juce::Component& target);
} // namespace ccmenus
