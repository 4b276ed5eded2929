/*
 * Imitates an audio output with a timed thread. After open has set the format and buffers, start
 * hands the callback to the thread, which asks it for one block at a time, appends the block to
 * the recording if a path was given, and sleeps until the next one is due. close stops the thread
 * before it saves the recording. The format, buffer and recording carry no lock: open and close
 * touch them with the thread stopped.
 */
#include "standalone/NullAudioDeviceType.h"

#include "plugin/sample_files/AudioSampleFile.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int outputChannels = 2;
constexpr int defaultBufferSize = 512;
constexpr double recordedSeconds = 60.0;

class NullAudioDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    explicit NullAudioDevice(const std::string &wavPath)
        : juce::AudioIODevice(NullAudioDeviceType::deviceName, NullAudioDeviceType::typeName),
          juce::Thread("null audio device"),
          wavFile(wavPath)
    {
    }
    ~NullAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {128, 256, 512, 1024}; }
    int getDefaultBufferSize() override { return defaultBufferSize; }

    juce::String open(const juce::BigInteger &, const juce::BigInteger &outputs, double rate,
                      int size) override
    {
        close();
        activeOutputs = outputs;
        // Drops requested channels beyond the stereo pair. With bits 0 to 3 set, the highest is 3,
        // so four bits from 2 on are cleared and 0 and 1 stay. An empty set gives -1 + 1 = 0 bits
        // to clear.
        activeOutputs.setRange(outputChannels, std::max(0, activeOutputs.getHighestBit() + 1),
                               false);
        sampleRate = rate > 0.0 ? rate : 44100.0;
        bufferSize = size > 0 ? size : defaultBufferSize;
        channelData.setSize(outputChannels, bufferSize);
        if (!wavFile.empty())
        {
            recording.setNumChannels(outputChannels);
            recording.setSampleRate((uint32_t)sampleRate);
            recording.setBitDepth(24);
            // Counted in frames per channel: 44100 Hz for 60 s gives 2646000. Reserving them all
            // here keeps record from allocating on the audio thread.
            recordLimit = (size_t)(sampleRate * recordedSeconds);
            for (std::vector<float> &channel : recording.samples)
            {
                channel.clear();
                channel.reserve(recordLimit);
            }
        }
        opened = true;
        return {};
    }

    void close() override
    {
        // The thread must end first, since it appends to the recording being saved. The opened
        // flag makes a second close, such as the destructor's after an explicit one, save nothing.
        stop();
        if (opened && !wavFile.empty())
            recording.saveWave(wavFile);
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start(juce::AudioIODeviceCallback *newCallback) override
    {
        if (!opened || newCallback == nullptr || isThreadRunning())
            return;
        // The thread reads callback without a check, so it is set, and the client told to prepare,
        // before the thread starts.
        callback = newCallback;
        callback->audioDeviceAboutToStart(this);
        startThread(juce::Thread::Priority::high);
    }

    void stop() override
    {
        if (!isThreadRunning())
            return;
        // Waits up to two seconds for the block in progress; callback is cleared and the client
        // told afterwards, because run still uses it until then.
        stopThread(2000);
        juce::AudioIODeviceCallback *stopped = callback;
        callback = nullptr;
        if (stopped != nullptr)
            stopped->audioDeviceStopped();
    }

    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override
    {
        // The length of a block in real time: 512 frames at 44100 Hz last about 11.6 ms.
        const double blockMs = 1000.0 * bufferSize / sampleRate;
        double due = juce::Time::getMillisecondCounterHiRes();
        float *outputs[outputChannels] = {};
        int active = 0;
        // Active channels are packed to the front, as the callback expects: with one channel on,
        // active is 1 and outputs[1] stays null.
        for (int c = 0; c < outputChannels; ++c)
            if (activeOutputs[c])
                outputs[active++] = channelData.getWritePointer(c);
        while (!threadShouldExit())
        {
            channelData.clear();
            callback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, active, bufferSize, {});
            record(outputs, active);
            // The deadline advances in fractions of a millisecond, so cutting each wait to whole
            // milliseconds does not add up to drift. The wait also ends early when the thread is
            // told to stop.
            due += blockMs;
            const double wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                juce::Thread::wait((int)wait);
            else
                due = juce::Time::getMillisecondCounterHiRes(); // late: no catching up
        }
    }

    void record(float *const *outputs, int active)
    {
        if (wavFile.empty())
            return;
        // The room left is taken before either channel grows, so both get the same number of
        // frames. The inner min keeps the unsigned subtraction from wrapping; at the limit frames
        // is 0 and playing goes on unrecorded.
        const size_t room = recordLimit - std::min(recordLimit, recording.samples[0].size());
        const size_t frames = std::min(room, (size_t)bufferSize);
        for (int c = 0; c < outputChannels; ++c)
        {
            std::vector<float> &channel = recording.samples[(size_t)c];
            // A channel without an active output is filled with silence, which keeps both the same
            // length.
            const float *source = c < active ? outputs[c] : nullptr;
            for (size_t i = 0; i < frames; ++i)
                channel.push_back(source != nullptr ? source[i] : 0.0f);
        }
    }

    std::string wavFile;
    juce::BigInteger activeOutputs;
    double sampleRate = 44100.0;
    int bufferSize = defaultBufferSize;
    juce::AudioBuffer<float> channelData;
    AudioSampleFile<float> recording;
    size_t recordLimit = 0;
    juce::AudioIODeviceCallback *callback = nullptr;
    bool opened = false;
};
} // namespace

NullAudioDeviceType::NullAudioDeviceType(const std::string &wavPath)
    : juce::AudioIODeviceType(typeName),
      wavFile(wavPath)
{
}

juce::StringArray NullAudioDeviceType::getDeviceNames(bool wantInputNames) const
{
    if (wantInputNames)
        return {};
    return {deviceName};
}

int NullAudioDeviceType::getDefaultDeviceIndex(bool) const
{
    return 0;
}

int NullAudioDeviceType::getIndexOfDevice(juce::AudioIODevice *device, bool asInput) const
{
    // With a single output device, whichever device is passed has index 0; null and the input side
    // give -1.
    return device != nullptr && !asInput ? 0 : -1;
}

juce::AudioIODevice *NullAudioDeviceType::createDevice(const juce::String &outputDeviceName,
                                                       const juce::String &)
{
    // An empty name means the default device; an unknown one yields null. The caller owns the
    // device returned.
    if (outputDeviceName.isNotEmpty() && outputDeviceName != deviceName)
        return nullptr;
    return new NullAudioDevice(wavFile);
}
