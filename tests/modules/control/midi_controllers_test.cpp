// The modulation wheel, breath, pressure and pitch wheel ramps and the damper, read from the
// channel states of an omni bus; their channel rules and the type name they all save.
#include "modules/control/creators.h"
#include "tests/modules/control/keyboard_fixture.h"

#include <gtest/gtest.h>

TEST(MidiControllers, ModWheelRampsOverAThousandSamplesToExactlyOne)
{
    KeyboardBench k(create_mod_wheel("44100 1024 1 wheel"), 1);
    ASSERT_NE(k.b.m, nullptr);
    EXPECT_STREQ(k.b.m->type_name, "mod_wheel");
    KeyboardBench &w = k;
    w.render(64);
    EXPECT_EQ(w.b.out[0][63], 0.0f);
    // Moved between blocks: the next block's first sample still shows 0, the 1,000th after it
    // is exactly 1.
    w.render(0, {controller(0, 1, 127)});
    std::vector<float> out;
    w.render(500);
    out.insert(out.end(), w.b.out[0].begin(), w.b.out[0].begin() + 500);
    w.render(500);
    out.insert(out.end(), w.b.out[0].begin(), w.b.out[0].begin() + 500);
    w.render(10);
    out.insert(out.end(), w.b.out[0].begin(), w.b.out[0].begin() + 10);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 0.001f, 1e-6f);
    EXPECT_NEAR(out[500], 0.5f, 1e-4f);
    EXPECT_LT(out[999], 1.0f);
    EXPECT_EQ(out[1000], 1.0f);
    EXPECT_EQ(out[1009], 1.0f);
}

// The wheel starts from its rest value, so a first bend right down to 0 is seen too.
TEST(MidiControllers, PitchWheelMapsTheEndsAndCentreExactlyOver20Ms)
{
    const struct
    {
        int lsb, msb;
        float expected;
    } cases[] = {{0x7F, 0x7F, 1.0f}, {0x00, 0x00, -1.0f}, {0x00, 0x40, 0.0f}};
    for (const auto &c : cases)
    {
        KeyboardBench k(create_pitch_wheel("44100 1024 1 bend"), 1);
        ASSERT_NE(k.b.m, nullptr);
        k.render(512, {t_midi_event{0, 0xE0, (uint8_t)c.lsb, (uint8_t)c.msb, 0, 0}});
        std::vector<float> out(k.b.out[0].begin(), k.b.out[0].begin() + 512);
        k.render(512);
        out.insert(out.end(), k.b.out[0].begin(), k.b.out[0].begin() + 512);
        // 882 samples at 44.1 kHz: the target is reached on the 882nd sample of the ramp.
        if (c.expected != 0.0f)
        {
            EXPECT_NE(out[880], c.expected) << c.expected;
        }
        EXPECT_EQ(out[881], c.expected) << c.expected;
        EXPECT_EQ(out[1023], c.expected) << c.expected;
    }
}

TEST(MidiControllers, DamperFollowsThePedalAtValue64)
{
    KeyboardBench k(create_damper("44100 1024 1 pedal"), 1);
    ASSERT_NE(k.b.m, nullptr);
    EXPECT_STREQ(k.b.m->type_name, "damper");
    k.render(64, {controller(0, 64, 63)});
    EXPECT_EQ(k.b.out[0][10], 0.0f);
    k.render(64, {controller(0, 64, 64)});
    EXPECT_EQ(k.b.out[0][10], 1.0f);
}

TEST(MidiControllers, ChannelRulesOfTheCreators)
{
    const struct
    {
        const char *text;
        int before, after; // get_midi_channel before and after an omni bus is handed
    } cases[] = {
        {"44100 1024 1 c", 1, 17}, // the graph's 1024 with channel 1: follow
        {"44100 1 1 c", 1, 1},     // handling 1: channel 1 itself
        {"44100 1 0 c", 1, 17},    {"44100 1 5 c", 5, 5}, {"44100 1 16 c", 16, 16},
    };
    for (const auto &c : cases)
        for (auto create : {create_mod_wheel, create_breath_ctrl, create_after_touch,
                            create_pitch_wheel, create_damper})
        {
            KeyboardBench k(create(c.text), 1);
            ASSERT_NE(k.b.m, nullptr) << c.text;
            EXPECT_EQ(k.b.m->get_midi_channel(k.b.m), c.before) << c.text;
            k.render(16);
            EXPECT_EQ(k.b.m->get_midi_channel(k.b.m), c.after) << c.text;
            EXPECT_EQ(k.b.m->accepts_message(k.b.m, SETUP_MIDI_IN), c.after) << c.text;
            k.b.m->set_midi_channel(k.b.m, 18); // beyond the bus's states: refused
            EXPECT_EQ(k.b.m->get_midi_channel(k.b.m), c.after) << c.text;
        }
    for (const char *bad : {"44100 1 17 c", "44100 1 -1 c", "44100 1"})
        EXPECT_EQ(create_mod_wheel(bad), nullptr) << bad;
}

// Without a bus there is no channel state: the output is 0.
TEST(MidiControllers, WithoutABusTheOutputIsZero)
{
    ModuleBench b(create_after_touch("44100 1 1 p"));
    ASSERT_NE(b.m, nullptr);
    b.m->set_midi_channel(b.m, 3); // no bus to subscribe on yet: only stored
    EXPECT_EQ(b.m->get_midi_channel(b.m), 3);
    b.process(8);
    EXPECT_EQ(b.out[0][7], 0.0f);
}
