// An audio device type without hardware, for headless runs: one stereo output device that calls
// its callback at real-time pace from a thread of its own and, given a file path, writes the
// first minute it played to a WAV file when it closes.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <string>

class NullAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char *typeName = "Null Audio";
    static constexpr const char *deviceName = "Null Output";

    // An empty path writes no file.
    explicit NullAudioDeviceType(const std::string &wavPath = std::string());

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice *device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice *createDevice(const juce::String &outputDeviceName,
                                      const juce::String &inputDeviceName) override;

private:
    std::string wavFile;
};
