#include "qelbase/juce5/JuceDisplay.h"

// JUCE declares its window system only to units that ask for the X headers, which the rest of the
// GUI does without: this unit skips the shared precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// JUCE's hook for loops that run its fd callbacks themselves, declared inside its own namespace.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace qel
{
_XDisplay *juceDisplay()
{
    juce::XWindowSystem *windows = juce::XWindowSystem::getInstance();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}

void dispatchQueuedJuceXEvents()
{
    juce::XWindowSystem *windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display *display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    juce::X11Symbols *x = juce::X11Symbols::getInstance();
    // The connection's own callback, as the loop calls it for a readable socket: it takes what is
    // queued and what has arrived since.
    if (x->xEventsQueued(display, QueuedAlready) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(x->xConnectionNumber(display));
}
} // namespace qel
