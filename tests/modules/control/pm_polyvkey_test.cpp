// The performance keyboard family on its own buffers: ports and channels, the reference display,
// the gate of "pm_polyvkey" and "honest_polyvkey", pitch-wheel bend only, the arpeggiator through
// the voices, reset, channel changes, the state text's order and the version-1 member.
#include "modules/control/creators.h"
#include "tests/modules/control/keyboard_fixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The parameter names of a saved state, in order.
std::vector<std::string> savedNames(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, "");
    std::istringstream in(out.str());
    std::vector<std::string> names;
    std::string name, value;
    while (in >> name >> value)
        names.push_back(name);
    return names;
}
} // namespace

TEST(PmPolyvkey, PortsAndChannels)
{
    const struct
    {
        const char *text;
        int channel; // 1-based after the hand-over to an omni bus
    } cases[] = {
        {"44100 1024 2 1 8 kb", 17}, {"44100 1 2 1 8 kb", 1}, {"44100 1024 2 30 8 kb", 17}};
    for (const auto &c : cases)
    {
        KeyboardBench k(create_pm_polyvkey(c.text), 3);
        ASSERT_NE(k.b.m, nullptr) << c.text;
        EXPECT_STREQ(k.b.m->type_name, "pm_polyvkey");
        EXPECT_EQ(k.b.m->num_inputs, 1);
        EXPECT_EQ(k.b.m->num_outputs, 24);
        k.render(512, {noteOn(0, 67, 100)});
        EXPECT_EQ(k.b.m->get_midi_channel(k.b.m), c.channel) << c.text;
        // Voice 2's pitch is output 8.
        EXPECT_EQ(&k.b.out[7][0], module_output(k.b.m, 8));
    }
    t_module *wire = create_pm_polyvkey_with_midi_input_wire("44100 1024 2 1 8 kb");
    ASSERT_NE(wire, nullptr);
    EXPECT_STREQ(wire->type_name, "pm_polyvkey");
    EXPECT_EQ(wire->num_inputs, 2);
    EXPECT_EQ(wire->inputs[1]->event, 1);
    EXPECT_EQ(wire->accepts_message(wire, SETUP_MIDI_IN), 0);
    module_free(wire);
    for (const char *bad : {"44100 1024 nan 1 8 kb", "44100 1024 2 1 kb"})
        EXPECT_EQ(create_pm_polyvkey(bad), nullptr) << bad;
}

TEST(PmPolyvkey, ReferenceDigits)
{
    const struct
    {
        float reference, fine;
        float digits[5];
    } cases[] = {{69, 0.0f, {0, 4, 4, 0, 0}},
                 {60, 0.0f, {0, 2, 6, 1, 6}},
                 {60, 0.0018972f, {0, 2, 6, 2, 0}}}; // 261.97 Hz carries to 262.0
    for (const auto &c : cases)
    {
        KeyboardBench k(create_pm_polyvkey("44100 1024 2 1 8 kb"), 3);
        k.setValue(16, c.reference);
        k.setValue(17, c.fine);
        for (int d = 0; d < 5; ++d)
            EXPECT_EQ(k.value(20 + d), c.digits[d]) << c.reference << " digit " << d;
    }
}

TEST(PmPolyvkey, GateRisesAfterTheGapOrOnTheNotesOwnSample)
{
    const struct
    {
        t_module *(*create)(const char *);
        int idle, sounding; // samples from the note to the gate
    } cases[] = {{create_pm_polyvkey, 16, 400}, {create_honest_polyvkey, 0, 16}};
    for (const auto &c : cases)
    {
        KeyboardBench k(c.create("44100 1024 2 1 2 kb"), 3);
        k.render(512, {noteOn(100, 60, 100), noteOn(100, 64, 100)});
        const int v = k.sounding(511, 2);
        ASSERT_GE(v, 0);
        EXPECT_EQ(k.gate(v, c.idle > 0 ? 100 + c.idle - 1 : 99), 0.0f);
        EXPECT_EQ(k.gate(v, 100 + c.idle), 1.0f);
        EXPECT_EQ(k.pitch(v, 100), k.pitch(v, 511)); // the note's tuned pitch from its sample
        k.render(512, {noteOn(50, 67, 100)});        // a third note takes a sounding voice
        int stolen = -1;
        for (int w = 0; w < 2; ++w)
            if (fabsf(k.pitch(w, 60) - 7.0f / 12.0f) < 1e-5f)
                stolen = w;
        ASSERT_GE(stolen, 0);
        EXPECT_EQ(k.gate(stolen, 50 + c.sounding - 1), 0.0f);
        EXPECT_EQ(k.gate(stolen, 50 + c.sounding), 1.0f);
    }
}

TEST(PmPolyvkey, OnlyThePitchWheelBendsByTheRangeOfId25)
{
    KeyboardBench k(create_pm_polyvkey("44100 1024 2 1 8 kb"), 3);
    t_message range{MESSAGE_VALUE, 25, 0, {}, {}};
    range.value.f = 0.5f;
    k.b.m->set_parameter(k.b.m, &range);
    k.render(512, {noteOn(0, 60, 100), controller(0, 1, 127), t_midi_event{0, 0xD0, 127, 0, 0, 0}});
    const int v = k.sounding(511, 8);
    ASSERT_GE(v, 0);
    k.render(512);
    EXPECT_EQ(k.pitch(v, 511), 0.0f);
    k.render(512, {t_midi_event{0, 0xE0, 127, 127, 0, 0}});
    k.render(512);
    EXPECT_NEAR(k.pitch(v, 511), 0.5f * 8191.0f / 8192.0f, 1e-5f);
}

TEST(PmPolyvkey, ArpeggiatorStepsThroughTheVoices)
{
    KeyboardBench k(create_pm_polyvkey("44100 1024 2 1 8 kb"), 3);
    k.setValue(136, 1.0f);
    k.setValue(141, 0.0f); // free running at the default 5 steps a second
    k.setValue(140, 3.0f);
    k.setValue(5, 0.0f); // mono play: every step on voice 0
    k.render(512);
    std::vector<float> gate, pitch;
    for (int chunk = 0; chunk < 140; ++chunk)
    {
        k.render(512, chunk == 0 ? std::vector<t_midi_event>{noteOn(0, 60, 100), noteOn(0, 64, 100),
                                                             noteOn(0, 67, 100)}
                                 : std::vector<t_midi_event>{});
        gate.insert(gate.end(), k.b.out[0].begin(), k.b.out[0].end());
        pitch.insert(pitch.end(), k.b.out[1].begin(), k.b.out[1].end());
    }
    std::vector<size_t> rises;
    for (size_t s = 1; s < gate.size(); ++s)
        if (gate[s] == 1.0f && gate[s - 1] == 0.0f)
            rises.push_back(s);
    ASSERT_GE(rises.size(), 8u);
    const float expected[] = {60, 64, 67, 67, 64, 60, 60, 64};
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(pitch[rises[i]] * 12.0f + 60.0f, expected[i], 1e-4f) << i;
        if (i == 0)
            continue;
        EXPECT_EQ(rises[i] - rises[i - 1], 8820u) << i;
        // Released two pulses (73.5 samples) before the step; the gate then waits its gap.
        EXPECT_EQ(gate[rises[i] - 16 - 72], 0.0f) << i;
        EXPECT_EQ(gate[rises[i] - 16 - 76], 1.0f) << i;
    }
}

TEST(PmPolyvkey, ResetReleasesSoundingNotesAtTheNextBlock)
{
    KeyboardBench k(create_pm_polyvkey("44100 1024 2 1 8 kb"), 3);
    k.b.m->reset(k.b.m); // nothing sounds: nothing is armed
    k.render(512, {noteOn(0, 60, 100)});
    EXPECT_EQ(k.gatesUp(511, 8), 1);
    k.b.m->reset(k.b.m);
    k.render(512);
    EXPECT_EQ(k.gatesUp(0, 8), 0);
}

TEST(PmPolyvkey, MidiChannelChanges)
{
    t_module *m = create_pm_polyvkey("44100 1 2 3 8 kb");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_midi_channel(m), 3);
    // Before a bus is handed over the channel is stored and subscribed at the hand-over.
    m->set_midi_channel(m, 5);
    for (int refused : {0, 18, -1})
        m->set_midi_channel(m, refused);
    EXPECT_EQ(m->get_midi_channel(m), 5);
    t_midi_bus *bus = midi_bus_new();
    m->handle_message(m, SETUP_MIDI_IN, bus, 0);
    EXPECT_EQ(bus->references[4], 1);
    m->set_midi_channel(m, 5); // the channel it has: nothing changes
    EXPECT_EQ(bus->references[4], 1);
    m->set_midi_channel(m, 6);
    EXPECT_EQ(bus->references[4], 0);
    EXPECT_EQ(bus->references[5], 1);
    module_free(m);
    midi_bus_free(bus);
}

TEST(PmPolyvkey, StateTextOrderAndVersionOneMember)
{
    const std::vector<std::string> keyboard = {
        "tuning_type", "tuning_note_ref", "tuning_fine",    "octave_detune", "semitone_detune",
        "stretch",     "error",           "velocity_curve", "mono_poly",     "voice_mode",
        "arp_active",  "unisson_mode",    "unisson_detune", "unisson_delay", "do_hold_pedal"};
    KeyboardBench k(create_pm_polyvkey("44100 1024 2 1 8 kb"), 3);
    std::vector<std::string> names = savedNames(k.b.m);
    ASSERT_EQ(names.size(), 24u + keyboard.size());
    EXPECT_EQ(names[0], "arp_step_0");
    EXPECT_EQ(names[23], "arp_use_long_arp_step");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 24, names.end()), keyboard);

    // The version-1 member saves its absolute reference and adds it to every pitch.
    KeyboardBench old(create_pm_polyvkey_legacy("44100 1024 2 1 8 kb"), 3);
    EXPECT_EQ(old.b.m->version, 1);
    names = savedNames(old.b.m);
    EXPECT_EQ(names[24], "tuning_int");
    EXPECT_EQ(std::find(names.begin(), names.end(), "tuning_type"), names.end());
    old.setValue(10, 466.0f);
    old.render(512, {noteOn(0, 60, 100)});
    EXPECT_NEAR(old.pitch(old.sounding(511, 8), 511), log2f(466.0f / 440.0f), 1e-5f);
}

TEST(PmPolyvkey, RestrikeMemberGivesAReStruckNoteAnotherVoice)
{
    KeyboardBench k(create_pm_polyvkey_restrike("44100 1024 2 1 8 kb"), 3);
    k.render(512, {controller(0, 64, 127), noteOn(0, 60, 100)});
    const int first = k.sounding(511, 8);
    ASSERT_GE(first, 0);
    k.render(512, {noteOff(5, 60), noteOn(10, 60, 100)}); // struck again while sustained
    int other = -1;
    for (int v = 0; v < 8; ++v)
        if (v != first && k.gate(v, 511) == 1.0f)
            other = v;
    EXPECT_GE(other, 0);
    EXPECT_EQ(k.gate(first, 511), 0.0f);
}
