// What the classic polyphonic keyboards share, checked on each of polykey, polyvkey and
// itpolyvkey: the output layout, the retrigger gap of a sounding voice, the pitch-bend ramp, the
// creation-text rules, and how set_midi_channel moves the subscription (the monophonic types and
// the polyphonic ones differ there).
#include "modular/time_saver.h"
#include "modules/control/creators.h"
#include "tests/modules/control/keyboard_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct PolyType
{
    const char *name;
    t_module *(*create)(const char *);
    int stride; // outputs per voice that the type writes
    int records;
};

const PolyType polyTypes[] = {{"polykey", create_polykey, 2, 32},
                              {"polyvkey", create_polyvkey, 3, 32},
                              {"itpolyvkey", create_itpolyvkey, 3, 64}};
} // namespace

TEST(ClassicPolyKeyboards, PolykeyWritesGateAndPitchPerVoiceAndNeverItsLastThird)
{
    KeyboardBench k(create_polykey("44100 1024 0.5 1 4 k"), 2);
    ASSERT_NE(k.b.m, nullptr);
    EXPECT_EQ(k.b.m->num_outputs, 12);
    EXPECT_STREQ(k.b.m->type_name, "polykey");
    k.b.process(64); // no bus yet: silence on the voices' outputs
    for (int port = 0; port < 8; ++port)
        EXPECT_EQ(k.b.out[(size_t)port][63], 0.0f) << port;
    k.render(512, {noteOn(0, 60, 100), noteOn(0, 64, 30), noteOn(0, 67, 1), noteOn(0, 71, 127)});
    std::vector<float> semitones;
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(k.gate(v, 15), 0.0f) << v;
        EXPECT_EQ(k.gate(v, 16), 1.0f) << v;
        semitones.push_back(k.pitch(v, 511) * 12.0f);
    }
    std::sort(semitones.begin(), semitones.end());
    EXPECT_NEAR(semitones[0], 0.0f, 1e-5f);
    EXPECT_NEAR(semitones[1], 4.0f, 1e-5f);
    EXPECT_NEAR(semitones[2], 7.0f, 1e-5f);
    EXPECT_NEAR(semitones[3], 11.0f, 1e-5f);
    for (int port = 8; port < 12; ++port)
        EXPECT_TRUE(std::all_of(k.b.out[(size_t)port].begin(), k.b.out[(size_t)port].end(),
                                [](float x) { return x == -99.0f; }))
            << "output " << port << " is never written";
    EXPECT_EQ(k.b.get(4).first, 1) << "no velocity curve";
    std::ostringstream saved;
    k.b.m->save_state(k.b.m, saved, "");
    EXPECT_EQ(saved.str(), " stretch           1\n error             0\n");
}

TEST(ClassicPolyKeyboards, NoteOnToASoundingVoiceRestartsItsGapAndAStrayNoteOffChangesNothing)
{
    for (const PolyType &t : polyTypes)
    {
        KeyboardBench k(t.create("44100 1024 0.5 1 4 k"), t.stride);
        ASSERT_NE(k.b.m, nullptr) << t.name;
        k.render(512, {noteOn(0, 60, 100)});
        const int v = k.sounding(511, 4);
        ASSERT_GE(v, 0) << t.name;
        k.render(512, {noteOn(200, 60, 100), noteOff(300, 50)});
        EXPECT_EQ(k.gate(v, 199), 1.0f) << t.name;
        for (int s = 200; s < 216; ++s)
            EXPECT_EQ(k.gate(v, s), 0.0f) << t.name << ' ' << s;
        EXPECT_EQ(k.gate(v, 216), 1.0f) << t.name;
        EXPECT_EQ(k.gate(v, 511), 1.0f) << t.name;
        EXPECT_EQ(k.gatesUp(511, 4), 1) << t.name;
    }
}

TEST(ClassicPolyKeyboards, ReleasedBendReturnsToTheNoteOver800SamplesAcrossBlocks)
{
    for (const PolyType &t : polyTypes)
    {
        KeyboardBench k(t.create("44100 1024 0.5 1 4 k"), t.stride);
        k.render(512, {noteOn(0, 60, 100), pitchBend(0, 16383)});
        const int v = k.sounding(511, 4);
        ASSERT_GE(v, 0) << t.name;
        const float full = 0.5f * 8191.0f / 8192.0f;
        EXPECT_NEAR(k.pitch(v, 400), full * 400.0f / 800.0f, 1e-5f) << t.name;
        k.render(512);
        EXPECT_EQ(k.pitch(v, 288), full) << t.name;
        k.render(512, {pitchBend(0, 8192)});
        EXPECT_EQ(k.pitch(v, 0), full) << t.name;
        EXPECT_NEAR(k.pitch(v, 511), full * (800.0f - 511.0f) / 800.0f, 1e-5f) << t.name;
        k.render(512);
        EXPECT_GT(k.pitch(v, 287), 0.0f) << t.name;
        EXPECT_EQ(k.pitch(v, 288), 0.0f) << t.name;
        EXPECT_EQ(k.pitch(v, 511), 0.0f) << t.name;
    }
}

// A starting voice wakes its time saver; voices the activation chain does not reach wake none.
TEST(ClassicPolyKeyboards, NoteOnWakesItsVoicesTimeSaverAndNoneBeyondTheChain)
{
    for (const PolyType &t : polyTypes)
    {
        KeyboardBench k(t.create("44100 1024 0.5 1 4 k"), t.stride);
        t_time_saver savers[4] = {};
        t_wake_link link{};
        link.savers = savers;
        link.maximum = 2; // the chain holds two voices of the four
        ASSERT_EQ(setup_send_poly_time_saver(k.b.m, &link), 1) << t.name;
        k.render(64,
                 {noteOn(0, 60, 100), noteOn(0, 62, 100), noteOn(0, 64, 100), noteOn(0, 65, 100)});
        EXPECT_EQ(k.gatesUp(63, 4), 4) << t.name;
        EXPECT_EQ(savers[0].awake + savers[1].awake, 2) << t.name;
        EXPECT_EQ(savers[2].awake + savers[3].awake, 0) << t.name;
    }
}

TEST(ClassicPolyKeyboards, CreationTextRules)
{
    for (const PolyType &t : polyTypes)
    {
        const struct
        {
            const char *arguments;
            int outputs, channel; // channel before a bus is handed
        } cases[] = {
            {"1024 0.5 1 4 k", 12, 1},
            {"1 0.5 1 4 k", 12, 1},
            {"1 0.5 16 2 k", 6, 16},
            {"1 0.5 0 0 k", 3, 1},                // at least one voice
            {"1 0.5 3 1000 k", 3 * t.records, 3}, // at most the records the type holds
        };
        for (const auto &c : cases)
        {
            const std::string text = std::string("44100 ") + c.arguments;
            t_module *m = t.create(text.c_str());
            ASSERT_NE(m, nullptr) << t.name << ' ' << c.arguments;
            EXPECT_EQ(m->num_outputs, c.outputs) << t.name << ' ' << c.arguments;
            EXPECT_EQ(m->get_midi_channel(m), c.channel) << t.name << ' ' << c.arguments;
            module_free(m);
        }
        for (const char *bad : {"44100 1 0.5 17 4 k", "44100 1 0.5 -1 4 k", "44100 1 nan 1 4 k",
                                "44100 1 -inf 1 4 k", "44100 1 0.5 1 4", ""})
            EXPECT_EQ(t.create(bad), nullptr) << t.name << ' ' << bad;
    }
}

// The graph subscribes the channel accepts_message names; a later set_midi_channel moves a
// polyphonic keyboard's subscription and adds one for a monophonic keyboard.
TEST(ClassicKeyboards, SetMidiChannelMovesOrAddsTheSubscription)
{
    const struct
    {
        const char *name;
        t_module *(*create)(const char *);
        const char *text;
        bool keepsOld;
    } cases[] = {
        {"keyboard", create_keyboard, "44100 1 0.5 1 k", true},
        {"vkeyboard", create_vkeyboard, "44100 1 0.5 1 k", true},
        {"polykey", create_polykey, "44100 1 0.5 1 1 k", false},
        {"polyvkey", create_polyvkey, "44100 1 0.5 1 1 k", false},
        {"itpolyvkey", create_itpolyvkey, "44100 1 0.5 1 1 k", false},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(c.create(c.text));
        ASSERT_NE(b.m, nullptr) << c.name;
        // Before the graph is set up the channel is only stored.
        b.m->set_midi_channel(b.m, 5);
        EXPECT_EQ(b.m->accepts_message(b.m, SETUP_MIDI_IN), 5) << c.name;
        b.m->set_midi_channel(b.m, 1);
        t_midi_bus *bus = midi_bus_new();
        midi_bus_subscribe(bus, b.m->accepts_message(b.m, SETUP_MIDI_IN) - 1);
        setup_send_midi_in(b.m, bus, 0);
        const int before = bus->references[0];
        b.m->set_midi_channel(b.m, 3);
        EXPECT_EQ(b.m->get_midi_channel(b.m), 3) << c.name;
        EXPECT_EQ(bus->references[0], c.keepsOld ? before : before - 1) << c.name;
        EXPECT_EQ(bus->references[2], 1) << c.name;
        b.m->set_midi_channel(b.m, 18); // beyond the bus's states
        b.m->set_midi_channel(b.m, 0);
        EXPECT_EQ(b.m->get_midi_channel(b.m), 3) << c.name;
        // A note on MIDI channel 3 now reaches it.
        midi_bus_clear(bus);
        const t_midi_event on{0, 0x92, 72, 100, 0, 0};
        midi_bus_dispatch(bus, &on, nullptr);
        setup_send_midi_in(b.m, bus, 0);
        b.process(64);
        EXPECT_EQ(b.out[0][63], 1.0f) << c.name;
        midi_bus_free(bus);
    }
}
