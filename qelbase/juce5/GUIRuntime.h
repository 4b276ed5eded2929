// JUCE's GUI runtime for the GUI objects of a process: its message loop, on a thread of its own
// inside the plug-in library from the first GUI object to the last, or the loop of a process that
// already runs one (the standalone application), and the look-and-feel all editors share.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qel
{
// Counts a GUI object in; the first starts the runtime and the shared look-and-feel.
void acquireGUIRuntime();
// Counts one out; the last ends the look-and-feel and, when it started it, the runtime.
void releaseGUIRuntime();
// Runs the work on the message thread and waits for it (at once on that thread). The caller must
// not hold a lock that the message thread takes.
void runOnMessageThread(const std::function<void()> &work);
// The look-and-feel of every editor, null while no GUI object exists.
juce::LookAndFeel *sharedLookAndFeel();
} // namespace qel
