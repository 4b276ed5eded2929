// The standalone application's audio and MIDI device setup, between the host component's audio
// device manager and the Setup panel: reads the settings file at creation, enables MIDI inputs as
// it says (unmentioned ones on), applies the stored audio settings at the device manager's first
// change notification, watches each second for new MIDI inputs and writes the settings file.
// Message thread only. Names are UTF-8.
#pragma once

#include "standalone/MidiInputPorts.h"
#include "standalone/StandaloneSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <string>
#include <vector>

namespace qel
{
class AudioMidiSetup : public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public juce::Timer
{
public:
    // Without ports, the MIDI inputs are JUCE's devices through the device manager.
    AudioMidiSetup(juce::AudioDeviceManager &deviceManager, juce::MidiInputCallback *midiCallback,
                   std::unique_ptr<MidiInputPorts> ports = nullptr);
    ~AudioMidiSetup() override;

    void changeListenerCallback(juce::ChangeBroadcaster *source) override;
    void timerCallback() override;

    void setDeviceType(const std::string &typeName);
    void setOutputDevice(const std::string &deviceName);
    void setSampleRate(double rate);
    void setBufferSize(int size);
    void setOutputChannelPair(int pairIndex, int unused = 0);
    void setMidiInputEnabled(const std::string &name, bool enabled);
    void setMidiInputEnabledAndRemember(const std::string &name, bool enabled);

    StandaloneSettings loadSettings();
    void saveSettings();

    std::vector<std::string> getMidiInputNames();
    bool isMidiInputEnabled(const std::string &name);
    std::vector<std::string> getDeviceTypeNames();
    // The device manager's current device type (empty when none was chosen).
    std::string getDeviceTypeName();
    std::vector<std::string> getDeviceNames();
    std::string getOutputDeviceName();
    std::vector<double> getSampleRates();
    double getSampleRate();
    std::vector<int> getBufferSizes();
    int getBufferSize();
    std::vector<std::string> getOutputChannelPairNames();
    int getOutputChannelPairIndex();
    bool isOutputChannelPairActive(int pairIndex);
    // Whether a device is open and has a control panel of its driver's own; showing it does not
    // reopen the device.
    bool hasOpenDeviceWithControlPanel();
    void showControlPanel();

    bool areSettingsValid() const { return settingsValid; }
    const StandaloneSettings &getStoredSettings() const { return storedSettings; }

private:
    // The identifier of the first present input with that name; empty when none has it.
    juce::String identifierOf(const std::string &name);
    bool updateMidiInputList(std::vector<std::string> *added);
    const MidiInputSetting *rememberedInput(const std::string &name) const;
    void applySetup(juce::AudioDeviceManager::AudioDeviceSetup setup);

    juce::AudioDeviceManager *audioDeviceManager;
    juce::MidiInputCallback *midiInputCallback;
    std::unique_ptr<MidiInputPorts> midiInputs;
    std::vector<std::string> knownMidiInputs;
    bool storedSettingsApplied = false;
    bool settingsValid = false;
    StandaloneSettings storedSettings;
};
} // namespace qel
