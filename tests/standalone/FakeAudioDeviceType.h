// A fake audio device type for the standalone tests: output devices "Fake Out 1" and "Fake Out 2"
// with rates 44100, 44100.5 and 48000, sizes 256 and 512, five output channels (or as many as
// asked) and, when asked, a control panel; a test plays blocks through the callback with render,
// on its own thread.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice(const juce::String &deviceName, int outputCount, bool withControlPanel)
        : juce::AudioIODevice(deviceName, "Fake Audio"),
          outputs(outputCount),
          controlPanel(withControlPanel)
    {
    }
    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override
    {
        juce::StringArray names;
        for (int c = 0; c < outputs; ++c)
            names.add("Out " + juce::String(c + 1));
        return names;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return rates; }
    bool hasControlPanel() const override { return controlPanel; }
    bool showControlPanel() override
    {
        ++controlPanelShown;
        return false;
    }
    juce::Array<int> getAvailableBufferSizes() override { return {256, 512}; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open(const juce::BigInteger &, const juce::BigInteger &outputChannels, double rate,
                      int size) override
    {
        active = outputChannels;
        active.setRange(outputs, 64, false);
        sampleRate = rate;
        bufferSize = size;
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback *newCallback) override
    {
        if (!opened || newCallback == nullptr || callback != nullptr)
            return;
        callback = newCallback;
        callback->audioDeviceAboutToStart(this);
    }
    void stop() override
    {
        juce::AudioIODeviceCallback *stopped = callback;
        callback = nullptr;
        if (stopped != nullptr)
            stopped->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Plays one block of the given length; channels[c] holds what active channel c received.
    std::vector<std::vector<float>> render(int frames)
    {
        const int count = active.countNumberOfSetBits();
        std::vector<std::vector<float>> channels((size_t)count,
                                                 std::vector<float>((size_t)frames, -9.0f));
        std::vector<float *> pointers;
        for (auto &channel : channels)
            pointers.push_back(channel.data());
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext(nullptr, 0, pointers.data(), count, frames,
                                                       {});
        return channels;
    }

    juce::Array<double> rates{44100.0, 44100.5, 48000.0}; // what the device offers
    int controlPanelShown = 0;

private:
    int outputs;
    bool controlPanel;
    juce::BigInteger active;
    double sampleRate = 0.0;
    int bufferSize = 0;
    bool opened = false;
    juce::AudioIODeviceCallback *callback = nullptr;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType(int outputCount = 5, bool withControlPanel = false)
        : juce::AudioIODeviceType("Fake Audio"),
          outputs(outputCount),
          controlPanel(withControlPanel)
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        if (wantInputNames)
            return {};
        return {"Fake Out 1", "Fake Out 2"};
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice *device, bool asInput) const override
    {
        if (device == nullptr || asInput)
            return -1;
        return getDeviceNames(false).indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice *createDevice(const juce::String &outputName, const juce::String &) override
    {
        if (!getDeviceNames(false).contains(outputName))
            return nullptr;
        return new FakeAudioDevice(outputName, outputs, controlPanel);
    }

private:
    int outputs;
    bool controlPanel;
};

inline FakeAudioDevice *fakeDevice(juce::AudioDeviceManager &manager)
{
    return dynamic_cast<FakeAudioDevice *>(manager.getCurrentAudioDevice());
}
