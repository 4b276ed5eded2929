// JUCE's own connection to the X display, which its window system opens when it starts.
#pragma once

struct _XDisplay;

namespace qel
{
// Starts JUCE's window system when it has not started; null without a display. On the message
// thread.
_XDisplay *juceDisplay();
// Hands JUCE the events that Xlib has already read off its connection into its queue. JUCE's
// loop reads the connection only when its socket is readable, and leaves there the events that a
// call with a reply (a sync, a property query) read on the way, until more arrive. Nothing
// before JUCE's window system has started. On the message thread.
void dispatchQueuedJuceXEvents();
} // namespace qel
