// JUCE's GUI runtime for the GUI objects of a process: its message loop, on a thread of its own
// inside the plug-in library from the first GUI object to the last, or the loop of a process that
// already runs one (the standalone application), and the look-and-feel all editors share.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qel
{
// Counts a GUI object in; the first starts the runtime and the shared look-and-feel. False,
// counting nothing and starting nothing, once the process's end has begun. Throws
// std::system_error, counting nothing, when the runtime's thread cannot be started.
bool acquireGUIRuntime();
// Counts one out; the last ends the look-and-feel and, when it started it, the runtime. Nothing
// once the process's end has stopped the runtime's thread.
void releaseGUIRuntime();
// Runs the work on the message thread and waits for it (at once on that thread). The caller must
// not hold a lock that the message thread takes. Returns without it once the process's end has
// stopped that thread.
void runOnMessageThread(const std::function<void()> &work);
// The look-and-feel of every editor, null while no GUI object exists.
juce::LookAndFeel *sharedLookAndFeel();

// The end of the process with the library's message thread still running is an exit handler,
// registered once per load of the library just before the first start of that thread; it runs
// before the library's static objects are destroyed. Nothing without a message thread of the
// library's own.
// True once the process ends with the library's message thread still running (a host that exits
// with an editor open): paints, ticks and script calls then start no more, and the thread stops
// for good at a message the end posts, whichever loop dispatches it, where it holds nothing. From
// then on it touches nothing that the end destroys. The end waits for that within a bounded time,
// after which the process ends without destroying its static objects. As it stops, the thread asks
// JUCE's timer thread to end and calls the timers due, which wakes it, and the end waits within
// the same time for it to be gone. An exit on the message thread itself only asks it, for the
// library's exit list to wait for.
bool processEndsUnderTheMessageThread();

} // namespace qel
