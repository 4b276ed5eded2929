// The library's own runs of JUCE's message loop, the GUI thread's and its modal ones, in single
// passes that each first hand JUCE the X events already queued on its connection
// (qelbase/juce5/JuceDisplay.h): a click or key whose last event another call read on the way
// would otherwise take effect only at the next event, when the user moves the mouse.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qel
{
// Runs passes, each dispatching what is ready or sleeping 1 ms when nothing is, until done answers
// true (asked before each) or JUCE's loop quits; false then. On the message thread.
bool runMessageLoopPassesUntil(const std::function<bool()> &done);
// JUCE's loop as it runs when nothing else is to be done, sleeping until something is ready, but
// handing JUCE the X events already queued before each sleep: until done answers true (asked
// before each dispatch).
void runWaitingMessageLoopUntil(const std::function<bool()> &done);
// A program's loop on its main thread, in place of JUCE's own: until JUCE's loop is told to quit,
// and then what was posted before the quit.
void runApplicationMessageLoop();
// How many of these loops run on the calling thread now, one inside another (those of modal
// components included): above 1, a script's tick, paint or other call is on the stack below.
int messageLoopsRunning();
// juce::Component::runModalLoop in passes: enters the component's modal state when it is not
// modal, runs until it leaves it and returns its result (0 when JUCE's loop quits first).
int runModalLoop(juce::Component &component);

// Gives the keyboard focus back as it goes to the component that had it when it was made, when
// that still shows and no modal component blocks it, as JUCE's own modal loops do.
class KeyboardFocusReturn
{
public:
    KeyboardFocusReturn();
    ~KeyboardFocusReturn();
    KeyboardFocusReturn(const KeyboardFocusReturn &) = delete;
    KeyboardFocusReturn &operator=(const KeyboardFocusReturn &) = delete;

private:
    juce::WeakReference<juce::Component> focused;
};
} // namespace qel
