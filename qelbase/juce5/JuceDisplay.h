// JUCE's own connection to the X display, which its window system opens when it starts.
#pragma once

struct _XDisplay;

namespace qel
{
// Starts JUCE's window system when it has not started; null without a display. On the message
// thread.
_XDisplay *juceDisplay();
} // namespace qel
