/*
 * Provides the default MIDI input ports by forwarding to JUCE. Listing asks the system directly,
 * while enabling and callbacks go through the audio device manager, keyed by device identifier
 * rather than name.
 */
#include "standalone/MidiInputPorts.h"

namespace qel
{
namespace
{
class DeviceManagerMidiInputs : public MidiInputPorts
{
public:
    explicit DeviceManagerMidiInputs(juce::AudioDeviceManager &deviceManager)
        : manager(deviceManager)
    {
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return juce::MidiInput::getAvailableDevices();
    }
    void setEnabled(const juce::String &identifier, bool enabled) override
    {
        manager.setMidiInputDeviceEnabled(identifier, enabled);
    }
    bool isEnabled(const juce::String &identifier) override
    {
        return manager.isMidiInputDeviceEnabled(identifier);
    }
    void addCallback(const juce::String &identifier, juce::MidiInputCallback *callback) override
    {
        manager.addMidiInputDeviceCallback(identifier, callback);
    }
    void removeCallback(const juce::String &identifier, juce::MidiInputCallback *callback) override
    {
        manager.removeMidiInputDeviceCallback(identifier, callback);
    }

private:
    // Held by reference and not owned, so the manager must outlive this object.
    juce::AudioDeviceManager &manager;
};
} // namespace

// The caller owns the result and sees just the interface, which lets another implementation take
// its place.
std::unique_ptr<MidiInputPorts> makeDeviceManagerMidiInputs(juce::AudioDeviceManager &manager)
{
    return std::make_unique<DeviceManagerMidiInputs>(manager);
}
} // namespace qel
