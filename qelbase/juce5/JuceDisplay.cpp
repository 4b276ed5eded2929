#include "qelbase/juce5/JuceDisplay.h"

// JUCE declares its window system only to units that ask for the X headers, which the rest of the
// GUI does without: this unit skips the shared precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace qel
{
_XDisplay *juceDisplay()
{
    juce::XWindowSystem *windows = juce::XWindowSystem::getInstance();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}
} // namespace qel
