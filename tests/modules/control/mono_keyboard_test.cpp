// The monophonic keyboards fed chunk by chunk through an omni bus: high-note priority over four
// slots with its retrigger gap, stretch, error and velocity settings, the pitch-bend ramp, the
// all-notes-off and reset rules, the channel rule and the state text.
#include "modular/state_text.h"
#include "modules/control/creators.h"
#include "tests/modules/control/keyboard_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <math.h>
#include <sstream>
#include <string>

namespace
{
// The mono keyboards write gate, pitch (and velocity) as voice 0.
struct Mono : KeyboardBench
{
    explicit Mono(const char *text = "44100 1024 2 1 k", bool velocity = false)
        : KeyboardBench(velocity ? create_vkeyboard(text) : create_keyboard(text), velocity ? 3 : 2)
    {
    }
};
} // namespace

TEST(MonoKeyboard, HighestHeldNoteSoundsAfterTheGapAndTheLastNoteReturnsWithout)
{
    Mono k;
    ASSERT_NE(k.b.m, nullptr);
    EXPECT_EQ(k.b.m->num_outputs, 2);
    EXPECT_STREQ(k.b.m->type_name, "keyboard");
    k.render(512, {noteOn(0, 60, 100), noteOn(100, 64, 100), noteOn(150, 62, 100), noteOff(200, 64),
                   noteOff(300, 62), noteOff(350, 60), noteOn(400, 60, 90)});
    const struct
    {
        int sample;
        float gate, pitch;
    } expected[] = {
        {0, 0, 0},          {15, 0, 0},         {16, 1, 0},         {99, 1, 0},
        {100, 0, 4 / 12.f}, {115, 0, 4 / 12.f}, {116, 1, 4 / 12.f}, // 64 takes over
        {150, 1, 4 / 12.f},                                         // 62 lies below: no change
        {200, 0, 2 / 12.f}, {215, 0, 2 / 12.f}, {216, 1, 2 / 12.f}, // back to the highest held
        {300, 0, 0},        {315, 0, 0},        {316, 1, 0},        // 60 again, after a new gap
        {350, 0, 0},        {399, 0, 0},                            // nothing held
        {400, 1, 0},        {511, 1, 0},                            // the last note: no gap
    };
    for (const auto &e : expected)
    {
        EXPECT_EQ(k.gate(0, e.sample), e.gate) << e.sample;
        EXPECT_FLOAT_EQ(k.pitch(0, e.sample), e.pitch) << e.sample;
    }
}

TEST(MonoKeyboard, AFifthHeldNoteIsIgnoredAndItsReleaseChangesNothing)
{
    Mono k;
    k.render(512, {noteOn(0, 60, 100), noteOn(0, 62, 100), noteOn(0, 64, 100), noteOn(0, 65, 100),
                   noteOn(100, 72, 100), noteOff(200, 72), noteOff(300, 65)});
    EXPECT_FLOAT_EQ(k.pitch(0, 150), 5 / 12.f) << "72 found no slot";
    EXPECT_EQ(k.gate(0, 210), 1.0f);
    EXPECT_FLOAT_EQ(k.pitch(0, 299), 5 / 12.f);
    EXPECT_FLOAT_EQ(k.pitch(0, 300), 4 / 12.f);
}

TEST(MonoKeyboard, StretchAndErrorFromTheMidiScale)
{
    const struct
    {
        int m;
        float pitch_of_72; // the stretch itself
        int reported;
    } cases[] = {{96, 1.01f, 96}, {0, 0.98f, 0}, {127, 1.0196875f, 127}, {64, 1.0f, 64}};
    for (const auto &c : cases)
    {
        Mono k;
        k.b.set(2, MESSAGE_MIDI_INT, (float)c.m);
        k.render(64, {noteOn(0, 72, 100)});
        EXPECT_NEAR(k.pitch(0, 63), c.pitch_of_72, 1e-6f) << c.m;
        const auto answer = k.b.get(2);
        EXPECT_EQ(answer.first, 0);
        EXPECT_EQ(answer.second.kind, MESSAGE_MIDI_INT);
        EXPECT_EQ(answer.second.value.i, c.reported) << c.m;
    }
    // Error m 127: 0.02 V at most, drawn once per new note, always upwards.
    Mono k;
    k.b.set(3, MESSAGE_MIDI_FLOAT, 127.0f);
    EXPECT_EQ(k.b.get(3).second.value.i, 127);
    k.render(64, {noteOn(0, 60, 100)});
    const float first = k.pitch(0, 63);
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 0.02f);
    k.render(64, {noteOff(0, 60), noteOn(10, 60, 100)});
    EXPECT_EQ(k.pitch(0, 63), first) << "the last note keeps its error";
    EXPECT_EQ(k.b.get(4).first, 1) << "no velocity curve on the plain keyboard";
}

TEST(MonoKeyboard, BendRampsToTheWheelOver500Samples)
{
    Mono k("44100 1024 2 1 k");
    k.render(512, {pitchBend(0, 16383)});
    const float full = 2.0f * 8191.0f / 8192.0f;
    EXPECT_EQ(k.pitch(0, 0), 0.0f);
    EXPECT_NEAR(k.pitch(0, 250), full * 0.5f, 1e-5f);
    EXPECT_NEAR(k.pitch(0, 499), full * 499.0f / 500.0f, 1e-5f);
    EXPECT_EQ(k.pitch(0, 500), full);
    // Released: back down over 500 samples, across the chunk boundary.
    k.render(256, {pitchBend(0, 8192)});
    EXPECT_NEAR(k.pitch(0, 255), full * 245.0f / 500.0f, 1e-5f);
    k.render(256);
    EXPECT_EQ(k.pitch(0, 244), 0.0f);
}

TEST(MonoKeyboard, AllNotesOffClearsTheWholeChunkAndResetWaitsForTheBlock)
{
    Mono k;
    k.render(64, {noteOn(0, 60, 100)});
    ASSERT_EQ(k.gate(0, 63), 1.0f);
    // The controller at 300 clears from the chunk start; the last note struck again at 100
    // sounds for one sample and is cleared at the next.
    k.render(512, {noteOn(100, 60, 100), controller(300, 123, 0)});
    EXPECT_EQ(k.gate(0, 0), 0.0f);
    EXPECT_EQ(k.gate(0, 99), 0.0f);
    EXPECT_EQ(k.gate(0, 100), 1.0f);
    EXPECT_EQ(k.gate(0, 101), 0.0f);
    EXPECT_EQ(k.gate(0, 511), 0.0f);

    // A reset is acted on by the block processing, not by a tick.
    k.render(64, {noteOn(0, 64, 100)});
    ASSERT_EQ(k.gate(0, 63), 1.0f);
    k.b.m->reset(k.b.m);
    k.b.m->tick(k.b.m);
    EXPECT_EQ(k.b.out[0][0], 1.0f);
    k.render(8);
    EXPECT_EQ(k.gate(0, 0), 0.0f);
}

TEST(MonoKeyboard, VelocityCurveShapesTheSoundingNotesVelocity)
{
    const struct
    {
        int m, velocity;
        float expected;
    } cases[] = {{64, 127, 0.9921875f}, {64, 64, 0.5f},   {0, 1, 1.0f},
                 {0, 127, 1.0f},        {96, 32, 0.125f}, {127, 64, 0.2527223f}};
    for (const auto &c : cases)
    {
        Mono k("44100 1024 2 1 v", true);
        ASSERT_NE(k.b.m, nullptr);
        EXPECT_STREQ(k.b.m->type_name, "vkeyboard");
        k.b.set(4, MESSAGE_MIDI_INT, (float)c.m);
        k.render(64, {noteOn(0, 60, c.velocity)});
        EXPECT_NEAR(k.velocity(0, 63), c.expected, 1e-6f) << c.m << ' ' << c.velocity;
        EXPECT_EQ(k.b.get(4).second.value.i, c.m) << c.m;
    }
    // The velocity follows the highest note's slot.
    Mono k("44100 1024 2 1 v", true);
    k.render(64, {noteOn(0, 60, 32), noteOn(10, 67, 96), noteOff(40, 67)});
    EXPECT_EQ(k.velocity(0, 39), 0.75f);
    EXPECT_EQ(k.velocity(0, 40), 0.25f);
}

TEST(MonoKeyboard, ChannelRuleOfTheCreationText)
{
    const struct
    {
        const char *text;
        int channel;       // get_midi_channel once the omni bus is handed
        bool hears_second; // a note on MIDI channel 2
    } cases[] = {
        {"44100 1 2 1 k", 1, false},    // handling 1: channel 1 itself
        {"44100 1024 2 1 k", 17, true}, // the graph's 1024: channel 1 follows the bus
        {"44100 1 2 0 k", 17, true},    {"44100 1 2 2 k", 2, true}, {"44100 1 2 16 k", 16, false},
    };
    for (const auto &c : cases)
        for (bool velocity : {false, true})
        {
            Mono k(c.text, velocity);
            ASSERT_NE(k.b.m, nullptr) << c.text;
            midi_bus_clear(k.bus);
            const t_midi_event second{0, 0x91, 67, 100, 0, 0};
            midi_bus_dispatch(k.bus, &second, nullptr); // routed by its channel
            setup_send_midi_in(k.b.m, k.bus, 0);
            k.b.process(64);
            EXPECT_EQ(k.b.m->get_midi_channel(k.b.m), c.channel) << c.text;
            EXPECT_EQ(k.b.m->accepts_message(k.b.m, SETUP_MIDI_IN), c.channel) << c.text;
            EXPECT_EQ(k.gate(0, 63), c.hears_second ? 1.0f : 0.0f) << c.text;
        }
    for (const char *bad : {"44100 1 2 17 k", "44100 1 2 -1 k", "44100 1 nan 1 k",
                            "44100 1 inf 1 k", "44100 1 2 1", ""})
    {
        EXPECT_EQ(create_keyboard(bad), nullptr) << bad;
        EXPECT_EQ(create_vkeyboard(bad), nullptr) << bad;
    }
}

// Without a bus there is no channel state to read: the outputs hold what they showed.
TEST(MonoKeyboard, WithoutABusTheOutputsHold)
{
    Mono k;
    k.render(64, {noteOn(0, 72, 100)});
    ASSERT_EQ(k.gate(0, 63), 1.0f);
    setup_send_midi_in(k.b.m, nullptr, 0);
    k.b.process(32);
    EXPECT_EQ(k.gate(0, 31), 1.0f);
    EXPECT_FLOAT_EQ(k.pitch(0, 31), 1.0f);
}

// Id 1 moves the reading position within the chunk; a float beyond the int range saturates.
TEST(MonoKeyboard, PositionMessageShiftsTheNoteReading)
{
    const struct
    {
        int kind;
        float value;
        int rises; // first sample with the gate up for a note at 300
    } cases[] = {{MESSAGE_MIDI_INT, 200.0f, 116},
                 {MESSAGE_MIDI_FLOAT, 1e20f, 16},
                 {MESSAGE_MIDI_FLOAT, NAN, 316},
                 {MESSAGE_VALUE, 200.0f, 316}};
    for (const auto &c : cases)
    {
        Mono k;
        midi_bus_clear(k.bus);
        const t_midi_event on = noteOn(300, 60, 100);
        midi_bus_dispatch_raw(k.bus, &on);
        setup_send_midi_in(k.b.m, k.bus, 0);
        k.b.set(1, c.kind, c.value);
        k.b.process(512);
        EXPECT_EQ(k.gate(0, c.rises - 1), 0.0f) << c.value;
        EXPECT_EQ(k.gate(0, c.rises), 1.0f) << c.value;
    }
}

TEST(MonoKeyboard, StateTextRoundTripsAndReportsItsSettings)
{
    Mono a("44100 1024 2 1 v", true);
    a.b.set(2, MESSAGE_MIDI_INT, 96);
    a.b.set(3, MESSAGE_MIDI_INT, 127);
    a.b.set(4, MESSAGE_MIDI_INT, 0);
    a.b.set(2, MESSAGE_MIDI_FLOAT, NAN); // no number: ignored
    std::ostringstream saved;
    a.b.m->save_state(a.b.m, saved, "  ");
    EXPECT_EQ(saved.str(), "   stretch           1.01\n"
                           "   error             0.02\n"
                           "   velocity_curve    0\n");

    Mono b("44100 1024 2 1 v", true);
    RecordingListener listener;
    attach_listener(b.b.m, &listener);
    std::istringstream in(" bogus 7\n stretch 1.01\n error inf\n velocity_curve 0\n}\n after 1\n");
    EXPECT_EQ(b.b.m->load_state(b.b.m, in), 0);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "after") << "reading stops at the block's brace";
    EXPECT_EQ(listener.ids(), (std::vector<int>{2, 3, 4}));
    std::ostringstream again;
    b.b.m->save_state(b.b.m, again, "  ");
    EXPECT_EQ(again.str(), "   stretch           1.01\n"
                           "   error             0\n"
                           "   velocity_curve    0\n");
}
