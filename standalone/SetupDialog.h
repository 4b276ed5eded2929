// The "Setup" dialog: a modal dialog window launched asynchronously around a component, which
// deletes itself and its content when it closes.
#pragma once

#include "standalone/AudioMidiSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>

void openSetupDialog(qel::AudioMidiSetup &setup, juce::Component *centreAround);
