#pragma once

#include "engine/Processor.h"

#include <vector>

// The patch browser's list, position and state keys, shared by the code that opens banks,
// patch folders and prologue files.
namespace library
{
// The browser source text that names the factory bank.
constexpr const char* factorySource = "factory://aldemar-tavu";

// Natural, case-insensitive order of file names (prog 2 before Prog 10).
void sortByFileName (juce::Array<juce::File>& files);

// The names of every entry of a folder that a listing of its files may hold, in the order
// of sortByFileName, read without looking at any entry: which of them are files is left
// to the caller, who may need only the first few. Besides files it holds folders and
// other entries, which a caller that reads only regular files skips.
std::vector<juce::String> entryNamesByFileName (const juce::File& folder);

int clampIndex (int index, int count);

// The state's "browserIndex" as an int, 0 when missing.
int storedBrowserIndex (const Processor& processor);

// The last step of every successful browser open: the new list, its position and
// the three browser keys of the state.
void commitBrowser (Processor& processor, std::vector<Processor::BrowserItem> items, int index, const juce::String& kind,
                    const juce::String& source);
} // namespace library
