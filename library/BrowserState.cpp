#include "library/BrowserState.h"

#include <algorithm>

namespace library
{
void sortByFileName (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(),
                      [] (const juce::File& a, const juce::File& b)
                      {
                          const auto nameA = a.getFileName();
                          const auto nameB = b.getFileName();
                          if (const int order = nameA.compareNatural (nameB, false); order != 0)
                              return order < 0;
                          // Names equal but for case: keep a fixed order whatever the directory gives.
                          return nameA.compare (nameB) < 0;
                      });
}

int clampIndex (int index, int count)
{
    return juce::jlimit (0, juce::jmax (0, count - 1), index);
}

int storedBrowserIndex (const Processor& processor)
{
    return (int) processor.apvts.state.getProperty ("browserIndex", 0);
}

void commitBrowser (Processor& processor, std::vector<Processor::BrowserItem> items, int index, const juce::String& kind,
                    const juce::String& source)
{
    const juce::ScopedLock guard (processor.stateLock);

    processor.browserItems = std::move (items);
    processor.browserCurrent = index;
    processor.browserFailedSteps = 0;

    auto& state = processor.apvts.state;
    state.setProperty ("browserKind", kind, nullptr);
    state.setProperty ("browserSource", source, nullptr);
    state.setProperty ("browserIndex", index, nullptr);
}
} // namespace library
