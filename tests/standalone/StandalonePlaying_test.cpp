// The real plug-in inside the host component, with the installed demo product, on a fake device.
#include "standalone/MainContentComponent.h"
#include "tests/standalone/FakeAudioDeviceType.h"
#include "tests/standalone/FakeMidiInputPorts.h"
#include "tests/standalone/JuceTestLoop.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <memory>

namespace
{
float peakOf(const std::vector<std::vector<float>> &channels)
{
    float peak = 0.0f;
    for (const auto &channel : channels)
        for (float sample : channel)
            peak = std::max(peak, fabsf(sample));
    return peak;
}

// The loudest block of the blocks played.
float play(FakeAudioDevice &device, int blocks)
{
    float peak = 0.0f;
    for (int i = 0; i < blocks; ++i)
        peak = std::max(peak, peakOf(device.render(512)));
    return peak;
}
} // namespace

TEST(StandalonePlaying, ANoteOnFromTheMidiCallbackSoundsAndItsNoteOffDecaysToSilence)
{
    ASSERT_TRUE(startJuceOnThisThread());
    TempFolder config;
    ScopedEnvironment appData("APPDATA", config.path().c_str());
    ScopedEnvironment programFiles("PROGRAMFILES", QEL_TEST_PROGRAMS);
    auto content = std::make_unique<MainContentComponent>(
        nullptr, std::make_unique<FakeMidiInputPorts>(std::make_shared<FakeMidiInputState>()));
    content->deviceManager.addAudioDeviceType(std::make_unique<FakeAudioDeviceType>());
    content->addToDesktop(0);
    content->setVisible(true);
    content->createPlugin();
    FakeAudioDevice *device = fakeDevice(content->deviceManager);
    ASSERT_NE(device, nullptr);
    EXPECT_GT(content->getWidth(), 0);
    EXPECT_GT(content->getHeight(), MainContentComponent::stripHeight);

    EXPECT_LT(play(*device, 20), 1.0e-4f);
    content->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, 60, (juce::uint8)110));
    EXPECT_GT(play(*device, 40), 0.01f);
    content->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOff(1, 60));
    bool silent = false;
    for (int second = 0; second < 30 && !silent; ++second)
        silent = play(*device, 86) < 1.0e-4f; // about a second at 44.1 kHz
    EXPECT_TRUE(silent);

    // Closed with its window still there: the editor leaves the window before it goes.
    content.reset();
}
