// Rendering of the AAX instance around the fake effect (which plays its first two parameters'
// values, 0.25 and 0.5, on its left and right outputs): MIDI packets as VST 2 events, the bypass,
// mono output stems, the time info from the host's transport and the floating-point mode of the
// render.
#include "tests/support/HostFloatingPointModes.h"
#include "tests/wrappers/AaxHost.h"

#include <cmath>

namespace
{
constexpr float left = 0.25f, right = 0.5f;
}

TEST_F(AaxLibrary, PacketsBecomeVstMidiEventsOfTheirTimeAndImmediacy)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    AAX_CMidiPacket shortPacket = midiPacket(7, 0x80, 60, 0);
    shortPacket.mLength = 2; // the length is not looked at
    shortPacket.mData[3] = 0x55;
    render(*instance, 64, {midiPacket(5, 0x90, 60, 100, true), shortPacket});
    EXPECT_EQ(renderAllocations, 0);
    ASSERT_EQ(record->eventCount, 2);
    const fake_effect::MidiEvent expected[] = {{5, 1, 0, 64, {0x90, 60, 100, 0}},
                                               {7, 0, 0, 64, {0x80, 60, 0, 0}}};
    for (int i = 0; i < 2; ++i)
    {
        const fake_effect::MidiEvent &event = record->events[i];
        EXPECT_EQ(event.deltaFrames, expected[i].deltaFrames) << i;
        EXPECT_EQ(event.flags, expected[i].flags) << i;
        EXPECT_EQ(event.noteLength, 0) << i;
        EXPECT_EQ(event.noteOffVelocity, 64) << i;
        EXPECT_EQ(memcmp(event.data, expected[i].data, 4), 0) << i;
    }

    // A buffer takes at most 10,000 events.
    std::vector<AAX_CMidiPacket> many(10001, midiPacket(1, 0xB0, 1, 2));
    render(*instance, 64, many);
    EXPECT_EQ(renderAllocations, 0);
    EXPECT_EQ(record->eventCount, 10000);
}

// Bypass silences the buffer but lets through what ends a note, so no note hangs after it.
TEST_F(AaxLibrary, BypassSilencesTheOutputsAndStillDeliversNoteOffs)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(instance->UpdateParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
    const int processCalls = record->processCalls;
    const auto bypassed = render(*instance, 32,
                                 {midiPacket(0, 0x90, 60, 100), midiPacket(1, 0x81, 61, 0),
                                  midiPacket(2, 0x92, 62, 0), midiPacket(3, 0xB0, 64, 127)});
    for (const auto &channel : bypassed)
        EXPECT_EQ(channel, std::vector<float>(32, 0.0f));
    EXPECT_EQ(record->processCalls, processCalls);
    ASSERT_EQ(record->eventCount, 2);
    EXPECT_EQ(record->events[0].data[0], 0x81);
    EXPECT_EQ(record->events[1].data[0], 0x92);

    instance->UpdateParameterNormalizedValue("MasterBypassID", 0.0);
    const auto playing = render(*instance, 32);
    EXPECT_EQ(playing[0], std::vector<float>(32, left));
    EXPECT_EQ(playing[1], std::vector<float>(32, right));
}

// The scratch buffer of the right channel holds 4,096 frames: longer buffers render in pieces,
// each with the events that fall inside it.
TEST_F(AaxLibrary, AMonoStemGetsTheAverageOfLeftAndRightAtAnyLength)
{
    controller.outputFormat = AAX_eStemFormat_Mono;
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    for (int32_t samples : {512, 4096, 10000})
    {
        const int processCalls = record->processCalls;
        const auto out = render(*instance, samples);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], std::vector<float>(static_cast<size_t>(samples), (left + right) * 0.5f))
            << samples;
        EXPECT_EQ(record->processCalls - processCalls, (samples + 4095) / 4096) << samples;
        EXPECT_EQ(renderAllocations, 0) << samples;
    }
    const int eventCalls = record->eventCalls;
    render(*instance, 10000, {midiPacket(100, 0x90, 60, 100), midiPacket(5000, 0x80, 60, 0)});
    EXPECT_EQ(record->eventCalls - eventCalls, 2);
    ASSERT_EQ(record->eventCount, 1);
    EXPECT_EQ(record->events[0].deltaFrames, 5000 - 4096);
    EXPECT_EQ(record->lastSamples, 10000 - 2 * 4096);
}

TEST_F(AaxLibrary, AnEffectPlaysItsInputStem)
{
    ScopedEnvironment kind("FAKE_EFFECT_KIND", "effect");
    struct Case
    {
        AAX_EStemFormat format;
        float expected; // the fake adds the left input to its left output
    } cases[] = {{AAX_eStemFormat_Stereo, left + 0.125f},
                 {AAX_eStemFormat_Mono, (left + 0.125f + right) * 0.5f}};
    for (const Case &c : cases)
    {
        controller.inputFormat = controller.outputFormat = c.format;
        AaxInstance instance = createInstance();
        ASSERT_NE(instance, nullptr);
        const auto out = render(*instance, 64, {}, 0.125f);
        EXPECT_EQ(out[0], std::vector<float>(64, c.expected)) << c.format;
    }
}

// The position is that of the buffer's start, counted on while the transport plays and started
// again from 0 after a stop; the time info carries the host's sample rate, not 44.1 kHz.
TEST_F(AaxLibrary, TransportGivesFlagsTempoAndACountedPositionAtTheHostsRate)
{
    controller.sampleRate = 48000.0;
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    struct Step
    {
        bool playing;
        double tempo;
        int32_t flags;
        double position;
    } steps[] = {{false, 90.0, 0x400, 0.0}, {true, 120.0, 0x602, 0.0}, {true, 120.0, 0x602, 0.02},
                 {true, 60.0, 0x602, 0.04}, {true, 60.0, 0x602, 0.05}, {false, 60.0, 0x400, 0.0},
                 {true, 120.0, 0x602, 0.0}};
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i)
    {
        transport.playing = steps[i].playing;
        transport.tempo = steps[i].tempo;
        render(*instance, 480); // a hundredth of a second
        EXPECT_EQ(record->time.flags, steps[i].flags) << i;
        EXPECT_NEAR(record->time.ppqPos, steps[i].position, 1e-12) << i;
        EXPECT_EQ(record->time.tempo, steps[i].tempo) << i;
        EXPECT_EQ(record->time.sampleRate, 48000.0) << i;
    }
}

TEST_F(AaxLibrary, TheEffectRendersWithDenormalsFlushedAndTheHostGetsItsOwnModeBack)
{
    AaxInstance instance = createInstance();
    ASSERT_NE(instance, nullptr);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    for (const HostFloatingPointMode &mode : hostFloatingPointModes)
    {
        SCOPED_TRACE(mode.name);
        record->mxcsrAtProcess = 0;
        EXPECT_EQ(
            mxcsrLeftBy(mode.mxcsr, [&] { render(*instance, 64, {midiPacket(0, 0x90, 60, 100)}); }),
            mode.mxcsr);
        EXPECT_EQ(record->mxcsrAtProcess & ~mxcsrFlagBits, mxcsrInsideFor(mode.mxcsr));
    }
}
