// The "Setup" dialog: a modal dialog window launched asynchronously around a component, which
// deletes itself and its content when it closes.
#pragma once

#include "standalone/AudioMidiSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Answers the window, which deletes itself when it closes.
juce::DialogWindow *openSetupDialog(qel::AudioMidiSetup &setup, juce::Component *centreAround);
