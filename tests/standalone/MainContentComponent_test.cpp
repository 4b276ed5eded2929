#include "standalone/MainContentComponent.h"
#include "tests/standalone/FakeAudioDeviceType.h"
#include "tests/standalone/FakeMidiInputPorts.h"
#include "tests/standalone/JuceTestLoop.h"
#include "tests/standalone/RecordingEffect.h"
#include "tests/support/HostFloatingPointModes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string.h>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;
using Event = std::array<unsigned char, 4>;

class HostComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(startJuceOnThisThread()); }

    void TearDown() override { close(); }

    void make(int outputs = 5)
    {
        content = std::make_unique<MainContentComponent>(
            RecordingEffect::entry, std::make_unique<FakeMidiInputPorts>(midi));
        content->deviceManager.addAudioDeviceType(std::make_unique<FakeAudioDeviceType>(outputs));
    }

    void open(int outputs = 5)
    {
        make(outputs);
        content->addToDesktop(0);
        content->setVisible(true);
        content->createPlugin();
        ASSERT_NE(device(), nullptr);
    }

    void close() { content.reset(); }

    RecordingEffect &effect() { return *RecordingEffect::last(); }
    FakeAudioDevice *device() { return fakeDevice(content->deviceManager); }

    void send(const juce::MidiMessage &message)
    {
        content->handleIncomingMidiMessage(nullptr, message);
    }

    TempFolder config;
    ScopedEnvironment appData{"APPDATA", config.path().c_str()};
    std::shared_ptr<FakeMidiInputState> midi = std::make_shared<FakeMidiInputState>();
    std::unique_ptr<MainContentComponent> content;
};
} // namespace

TEST_F(HostComponentTest, OpensThePluginEditorAndAudioInOrderAndFitsTheEditorAboveTheStrip)
{
    open();
    EXPECT_EQ(effect().log, (Log{"0", "13", "14", "10(44100)", "12(1)"}));
    EXPECT_EQ(content->getWidth(), 200);
    EXPECT_EQ(content->getHeight(), 225);
    EXPECT_EQ(content->getSetupButton().getBounds(), juce::Rectangle<int>(10, 204, 60, 17));
    EXPECT_EQ(content->getCpuLabel().getBounds(), juce::Rectangle<int>(130, 205, 60, 17));
    EXPECT_EQ(content->getCpuLabel().getText(), "0 %");
}

TEST_F(HostComponentTest, EachBlockSendsItsEventsOnceEvenWhenEmptyAndRendersTheWholeBlockOnce)
{
    open();
    effect().log.clear();
    const auto first = device()->render(256);
    device()->render(300);
    EXPECT_EQ(effect().log, (Log{"25", "process", "25", "process"}));
    EXPECT_EQ(effect().eventBlocks, (std::vector<std::vector<Event>>{{}, {}}));
    EXPECT_EQ(effect().processedFrames, (std::vector<int>{256, 300}));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], std::vector<float>(256, 0.25f));
    EXPECT_EQ(first[1], std::vector<float>(256, -0.5f));
}

TEST_F(HostComponentTest, MidiReachesThePluginAtTheBlockStartInArrivalOrderWithoutSysexOrSensing)
{
    open();
    send(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
    send(juce::MidiMessage(0xF0, 0x01, 0xF7)); // system exclusive of three bytes
    send(juce::MidiMessage::programChange(2, 5));
    send(juce::MidiMessage(0xFE)); // active sensing
    const juce::uint8 longSysex[] = {0xF0, 0x43, 0x10, 0x4C, 0xF7};
    send(juce::MidiMessage::createSysExMessage(longSysex + 1, 3));
    send(juce::MidiMessage::midiClock());
    device()->render(128);
    device()->render(128);
    EXPECT_EQ(effect().eventBlocks,
              (std::vector<std::vector<Event>>{
                  {Event{0x90, 60, 100, 0}, Event{0xC1, 5, 0, 0}, Event{0xF8, 0, 0, 0}}, {}}));
    EXPECT_EQ(effect().deltaFrames, (std::vector<int>{0, 0, 0}));
}

TEST_F(HostComponentTest, MidiWhileNoDevicePlaysIsNeverPlayed)
{
    make();
    send(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100));
    content->addToDesktop(0);
    content->createPlugin();
    device()->render(64);
    EXPECT_EQ(effect().eventBlocks, (std::vector<std::vector<Event>>{{}}));
}

TEST_F(HostComponentTest, AFullMidiRingKeepsTheOlderMessagesAndDropsTheNewest)
{
    open();
    const int sent = MainContentComponent::midiRingSize + 5;
    for (int i = 0; i < sent; ++i)
        send(juce::MidiMessage::noteOn(1, i % 128, (juce::uint8)(i / 128 + 1)));
    device()->render(64);
    const std::vector<Event> &events = effect().eventBlocks.at(0);
    ASSERT_EQ(events.size(), (size_t)MainContentComponent::midiRingSize - 1);
    EXPECT_EQ(events.front(), (Event{0x90, 0, 1, 0}));
    const int lastKept = MainContentComponent::midiRingSize - 2;
    EXPECT_EQ(events.back(), (Event{0x90, (unsigned char)(lastKept % 128),
                                    (unsigned char)(lastKept / 128 + 1), 0}));
    // The ring is usable again after the block.
    send(juce::MidiMessage::noteOff(1, 60));
    device()->render(64);
    EXPECT_EQ(effect().eventBlocks.at(1), (std::vector<Event>{Event{0x80, 60, 0, 0}}));
}

TEST_F(HostComponentTest, ThePluginRendersWithDenormalsFlushedAndTheDeviceGetsItsOwnModeBack)
{
    open();
    juce::AudioBuffer<float> buffer(2, 256);
    const juce::AudioSourceChannelInfo block(&buffer, 0, 256);
    for (const HostFloatingPointMode &mode : hostFloatingPointModes)
    {
        SCOPED_TRACE(mode.name);
        effect().mxcsrAtProcess = 0;
        EXPECT_EQ(mxcsrLeftBy(mode.mxcsr, [&] { content->getNextAudioBlock(block); }), mode.mxcsr);
        EXPECT_EQ(effect().mxcsrAtProcess & ~mxcsrFlagBits, mxcsrInsideFor(mode.mxcsr));
    }
}

TEST_F(HostComponentTest, AOneChannelDeviceGetsTheLeftChannelAndNothingPastItsBuffer)
{
    open(1);
    effect().log.clear();
    const auto channels = device()->render(700); // more than the scratch reserved for 512
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0], std::vector<float>(700, 0.25f));
    EXPECT_EQ(effect().processedFrames, (std::vector<int>{512, 188}));
    EXPECT_EQ(effect().log, (Log{"25", "process", "process"}));
}

TEST_F(HostComponentTest, TheHostCallbackAnswersOnlyTheVersionAndTheProductString)
{
    char text[64];
    memset(text, 0x7f, sizeof text);
    EXPECT_EQ(MainContentComponent::standaloneHostCallback(nullptr, 33, 0, 0, text, 0.0f), 1);
    EXPECT_EQ(memcmp(text, "QEL Universal Host", 19), 0);
    EXPECT_EQ(text[19], 0x7f);
    EXPECT_EQ(MainContentComponent::standaloneHostCallback(nullptr, 33, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(MainContentComponent::standaloneHostCallback(nullptr, 1, 0, 0, nullptr, 0.0f), 1);
    for (VstInt32 opcode : {0, 2, 6, 7, 8, 13, 15, 23, 32, 34, 35, 42, 43})
    {
        memset(text, 0x7f, sizeof text);
        EXPECT_EQ(MainContentComponent::standaloneHostCallback(nullptr, opcode, 0, 0, text, 0.0f),
                  0)
            << opcode;
        EXPECT_EQ(text[0], 0x7f) << opcode;
    }
}

TEST_F(HostComponentTest, TheCpuLabelShowsWholePercentsAndTurnsRedAboveEighty)
{
    make();
    const juce::Colour grey(200, 200, 200), red(255, 0, 0);
    const struct
    {
        double usage;
        const char *text;
        juce::Colour colour;
    } steps[] = {{0.42, "42 %", grey}, {0.809, "80 %", grey}, {0.81, "81 %", red},
                 {0.95, "95 %", red},  {0.80, "80 %", grey},  {12.5, "1250 %", red},
                 {-1.0, "0 %", grey}};
    for (const auto &step : steps)
    {
        content->showCpuLoad(step.usage);
        EXPECT_EQ(content->getCpuLabel().getText(), step.text) << step.usage;
        EXPECT_EQ(content->getCpuLabel().findColour(juce::Label::textColourId), step.colour)
            << step.usage;
    }
}

TEST_F(HostComponentTest, ShutdownSavesThenTurnsMidiOffThenClosesAudioEditorAndPlugin)
{
    midi->present = {"Keys"};
    open();
    EXPECT_EQ(midi->callbacks["id:Keys"], content.get());
    midi->onLog = RecordingEffect::note;
    effect().log.clear();
    RecordingEffect *closing = &effect();
    close();
    EXPECT_EQ(closing->log, (Log{"disable id:Keys", "12(0)", "15", "1"}));
    EXPECT_TRUE(closing->closed);
    EXPECT_EQ(midi->callbacks.count("id:Keys"), 0u);
    // Saved while the input was still on.
    bool valid = false;
    const StandaloneSettings saved = readStandaloneSettingsFile(
        config.file("Tevrin Sound Labs/test_standalone/Settings/Standalone Settings.json"), &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(saved.audioDevice, "Fake Audio");
    EXPECT_EQ(saved.audioOutput, "Fake Out 1");
    ASSERT_EQ(saved.midiInputs.size(), 1u);
    EXPECT_TRUE(saved.midiInputs[0].enabled);
}
