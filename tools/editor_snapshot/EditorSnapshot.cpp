/*
 * Draws the editor into two PNG files, once with the uiGraphite property false and once with it
 * true. The size is the editor's canvas size, or a width and height given on the command line.
 * Both snapshots share one Processor, so the second is drawn from the first's state with only that
 * property changed.
 */
#include "editor/Editor.h"
#include "engine/Processor.h"

#include <iostream>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace
{
bool writeSnapshot (Processor& processor, bool graphite, int width, int height, const juce::File& target)
{
    processor.apvts.state.setProperty ("uiGraphite", graphite, nullptr);

    auto editor = std::make_unique<Editor> (processor);
    editor->setSize (width, height);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    // The old file is deleted first, because FileOutputStream appends to a file that exists.
    target.deleteFile();
    juce::FileOutputStream out (target);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream (image, out))
    {
        std::cerr << "could not write " << target.getFullPathName() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 5)
    {
        std::cerr << "usage: editor_snapshot <royal-blue.png> <graphite.png> [width height]\n";
        return 2;
    }

    // getIntValue gives 0 for text that is not a number, and the check below rejects 0.
    const int width = argc == 5 ? juce::String (argv[3]).getIntValue() : Editor::canvasWidth;
    const int height = argc == 5 ? juce::String (argv[4]).getIntValue() : Editor::canvasHeight;
    if (width < 1 || height < 1)
    {
        std::cerr << "width and height must be positive\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    bool ok = true;
    {
        Processor processor;
        // The "&& ok" comes after the call, so the second snapshot is still written when the first
        // one fails.
        ok = writeSnapshot (processor, false, width, height, cwd.getChildFile (argv[1])) && ok;
        ok = writeSnapshot (processor, true, width, height, cwd.getChildFile (argv[2])) && ok;
    }
    return ok ? 0 : 1;
}
