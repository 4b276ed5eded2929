#include "standalone/AudioMidiSetup.h"
#include "tests/standalone/FakeAudioDeviceType.h"
#include "tests/standalone/FakeMidiInputPorts.h"
#include "tests/standalone/JuceTestLoop.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
const std::string settingsFile =
    "Tevrin Sound Labs/test_standalone/Settings/Standalone Settings.json";

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster *) override { ++count; }
    int count = 0;
};

struct NullMidiCallback : juce::MidiInputCallback
{
    void handleIncomingMidiMessage(juce::MidiInput *, const juce::MidiMessage &) override {}
};

class AudioMidiSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startJuceOnThisThread());
        manager.addAudioDeviceType(std::make_unique<FakeAudioDeviceType>());
    }

    void writeSettings(const std::string &audio, const std::string &midiText)
    {
        config.write(settingsFile, R"({"version": "0.0.1", "audio": )" + audio + R"(, "midi": )" +
                                       midiText + "}");
    }

    std::unique_ptr<qel::AudioMidiSetup> makeSetup()
    {
        auto setup = std::make_unique<qel::AudioMidiSetup>(
            manager, &callback, std::make_unique<FakeMidiInputPorts>(midi));
        setup->addChangeListener(&changes);
        return setup;
    }

    void openDefaultDevice() { ASSERT_EQ(manager.initialise(0, 2, nullptr, true), ""); }

    TempFolder config;
    ScopedEnvironment appData{"APPDATA", config.path().c_str()};
    juce::AudioDeviceManager manager;
    NullMidiCallback callback;
    ChangeCounter changes;
    std::shared_ptr<FakeMidiInputState> midi = std::make_shared<FakeMidiInputState>();
};
} // namespace

TEST_F(AudioMidiSetupTest, StoredSettingsReplaceTheDefaultDeviceAtTheFirstNotification)
{
    writeSettings(R"({"audio_device": "Fake Audio", "audio_output": "Fake Out 2",
        "sampling_rate": 48000, "buffer_size": 256, "output_channel_index": 1})",
                  "{}");
    auto setup = makeSetup();
    EXPECT_TRUE(setup->areSettingsValid());
    openDefaultDevice();
    EXPECT_EQ(setup->getOutputDeviceName(), "Fake Out 1");
    ASSERT_TRUE(pumpUntil([&] { return setup->getOutputDeviceName() == "Fake Out 2"; }));
    EXPECT_EQ(setup->getSampleRate(), 48000.0);
    EXPECT_EQ(setup->getBufferSize(), 256);
    EXPECT_EQ(setup->getOutputChannelPairIndex(), 1);
    EXPECT_TRUE(setup->isOutputChannelPairActive(1));
    EXPECT_FALSE(setup->isOutputChannelPairActive(0));
    EXPECT_TRUE(pumpUntil([&] { return changes.count > 0; }));
}

TEST_F(AudioMidiSetupTest, WithoutStoredNamesTheDefaultStaysAndTheFirstNotificationIsNotPassedOn)
{
    auto setup = makeSetup();
    EXPECT_FALSE(setup->areSettingsValid());
    openDefaultDevice();
    pumpMessages(200);
    EXPECT_EQ(setup->getOutputDeviceName(), "Fake Out 1");
    EXPECT_EQ(changes.count, 0);
    setup->setBufferSize(256);
    ASSERT_TRUE(pumpUntil([&] { return changes.count > 0; }));
    EXPECT_EQ(setup->getBufferSize(), 256);
}

TEST_F(AudioMidiSetupTest, TheDeviceListsAndChoicesGoToTheDeviceManager)
{
    auto setup = makeSetup();
    EXPECT_EQ(setup->getDeviceTypeNames(), std::vector<std::string>{"Fake Audio"});
    EXPECT_TRUE(setup->getSampleRates().empty());
    EXPECT_TRUE(setup->getOutputChannelPairNames().empty());
    EXPECT_EQ(setup->getOutputChannelPairIndex(), 0);
    EXPECT_FALSE(setup->isOutputChannelPairActive(0));

    openDefaultDevice();
    EXPECT_EQ(setup->getDeviceNames(), (std::vector<std::string>{"Fake Out 1", "Fake Out 2"}));
    EXPECT_EQ(setup->getSampleRates(), (std::vector<double>{44100.0, 44100.5, 48000.0}));
    EXPECT_EQ(setup->getBufferSizes(), (std::vector<int>{256, 512}));
    EXPECT_EQ(setup->getOutputChannelPairNames(), (std::vector<std::string>{"1/2", "3/4"}));
    EXPECT_EQ(setup->getOutputChannelPairIndex(), 0);

    setup->setOutputDevice("No Such Output");
    EXPECT_EQ(setup->getOutputDeviceName(), "Fake Out 1");
    setup->setOutputDevice("Fake Out 2");
    EXPECT_EQ(setup->getOutputDeviceName(), "Fake Out 2");
    setup->setSampleRate(44100.5);
    EXPECT_EQ(setup->getSampleRate(), 44100.5);

    setup->setOutputChannelPair(1);
    EXPECT_EQ(setup->getOutputChannelPairIndex(), 1);
    EXPECT_EQ(fakeDevice(manager)->getActiveOutputChannels().toInteger(), 0b1100);
    setup->setOutputChannelPair(-3); // names no channels: nothing changes
    EXPECT_EQ(fakeDevice(manager)->getActiveOutputChannels().toInteger(), 0b1100);

    juce::AudioDeviceManager::AudioDeviceSetup channelTwoOnly = manager.getAudioDeviceSetup();
    channelTwoOnly.outputChannels.clear();
    channelTwoOnly.outputChannels.setBit(1);
    channelTwoOnly.useDefaultOutputChannels = false;
    manager.setAudioDeviceSetup(channelTwoOnly, true);
    EXPECT_EQ(setup->getOutputChannelPairIndex(), -1);
    EXPECT_FALSE(setup->isOutputChannelPairActive(0));
}

TEST_F(AudioMidiSetupTest, InputsAreEnabledAsTheFileSaysAndUnmentionedOnesAreOn)
{
    midi->present = {"Keys", "Pads", "Drums"};
    writeSettings(R"({"audio_device": "", "audio_output": "", "sampling_rate": 0,
        "buffer_size": 0})",
                  R"({"Pads": false, "Later": false, "Gone": true})");
    auto setup = makeSetup();
    EXPECT_TRUE(setup->isMidiInputEnabled("Keys"));
    EXPECT_FALSE(setup->isMidiInputEnabled("Pads"));
    EXPECT_TRUE(setup->isMidiInputEnabled("Drums"));
    EXPECT_EQ(midi->callbacks.count("id:Keys"), 1u);
    EXPECT_EQ(midi->callbacks.count("id:Pads"), 0u);
    EXPECT_EQ(midi->callbacks["id:Drums"], &callback);

    // Plugged in later: a new input comes on, one the file names as off stays off.
    midi->present = {"Keys", "Pads", "Drums", "Later", "New"};
    setup->timerCallback();
    EXPECT_FALSE(setup->isMidiInputEnabled("Later"));
    EXPECT_TRUE(setup->isMidiInputEnabled("New"));
    EXPECT_TRUE(pumpUntil([&] { return changes.count > 0; }));

    // A name no present input has reaches no device (an empty identifier would mean all).
    const size_t logged = midi->log.size();
    setup->setMidiInputEnabled("Nowhere", true);
    EXPECT_EQ(midi->log.size(), logged);
    EXPECT_EQ(midi->callbacks.count(""), 0u);
}

TEST_F(AudioMidiSetupTest, SavedMidiStatesArePresentInputsAndRememberedAbsentOnes)
{
    midi->present = {"Keys", "Pads"};
    writeSettings(R"({"audio_device": "", "audio_output": "", "sampling_rate": 0,
        "buffer_size": 0})",
                  R"({"Pads": true, "Gone": true, "Unplugged": false})");
    auto setup = makeSetup();
    openDefaultDevice();
    setup->setMidiInputEnabledAndRemember("Gone", false); // remembered, not present
    setup->setMidiInputEnabledAndRemember("Keys", false); // present, not remembered
    // Keys unplugged and never remembered: not written; Stranger present though never seen.
    midi->present = {"Pads", "Stranger"};
    midi->enabled["id:Stranger"] = true;
    setup->saveSettings();

    bool valid = false;
    const StandaloneSettings saved = readStandaloneSettingsFile(config.file(settingsFile), &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(saved.audioDevice, "Fake Audio");
    EXPECT_EQ(saved.audioOutput, "Fake Out 1");
    EXPECT_EQ(saved.samplingRate, 44100.0);
    EXPECT_EQ(saved.bufferSize, 512);
    std::vector<std::string> states;
    for (const MidiInputSetting &input : saved.midiInputs)
        states.push_back(input.name + (input.enabled ? " on" : " off"));
    EXPECT_EQ(states,
              (std::vector<std::string>{"Gone off", "Pads on", "Stranger on", "Unplugged off"}));
}
