// The MIDI inputs as the setup sees them: the list of present devices and, by identifier, their
// enabled state and callbacks. The application's ports are JUCE's device list and the audio
// device manager; tests give their own.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace qel
{
class MidiInputPorts
{
public:
    virtual ~MidiInputPorts() = default;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;
    virtual void setEnabled(const juce::String &identifier, bool enabled) = 0;
    virtual bool isEnabled(const juce::String &identifier) = 0;
    virtual void addCallback(const juce::String &identifier, juce::MidiInputCallback *callback) = 0;
    virtual void removeCallback(const juce::String &identifier,
                                juce::MidiInputCallback *callback) = 0;
};

std::unique_ptr<MidiInputPorts> makeDeviceManagerMidiInputs(juce::AudioDeviceManager &manager);
} // namespace qel
