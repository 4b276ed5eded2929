// The voltage-controlled attack-decay-sustain-release envelope: its gains, modulation read at each
// attack start, its likeness to adsr, modulation that would break the levels, and its state text.
#include "modules/synthesis/creators.h"
#include "tests/modules/synthesis/envelope_fixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// At 1 kHz: a 10-sample attack, a 20-sample decay to 0.5, a 100-sample release.
const char *const shortEnvelope = "1000 64 0.01 0.02 0.5 0.1 env";

// Input 4 (sustain) at `sustain_input`, the others at 0.5.
std::vector<float> sustain_modulated(float sustain_input)
{
    return {0.5f, 0.5f, sustain_input, 0.5f};
}
} // namespace

TEST(Vadsr, GainsFromMidiValuesAndBack)
{
    const struct
    {
        int id;
        int v;
        const char *line;
    } cases[] = {{8, 64, "   sustain_mod  2\n"},       {6, 8, "   attack_mod   0.5\n"},
                 {7, 127, "   decay_mod    7.9375\n"}, {9, 1, "   release_mod  0.0625\n"},
                 {2, 32, "   decay        1\n"},       {3, 127, "   sustain      1\n"}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_vadsr(shortEnvelope));
        b.set(c.id, MESSAGE_MIDI_INT, (float)c.v);
        EXPECT_NE(envelope_save(b.m).find(c.line), std::string::npos) << c.id;
        EXPECT_EQ(envelope_answer_of(b, c.id), c.v) << c.id;
    }
    ModuleBench b(create_vadsr(shortEnvelope));
    b.set(8, MESSAGE_VALUE, 64.0f); // a kind it does not take
    EXPECT_EQ(envelope_answer_of(b, 8), 0);
    EXPECT_EQ(b.get(20).first, 1);
}

TEST(Vadsr, SustainModulationScalesThePeakAndTheSustain)
{
    ModuleBench b(create_vadsr(shortEnvelope));
    b.set(8, MESSAGE_MIDI_INT, 32); // one octave per unit
    const std::vector<float> out =
        envelope_play_modulated(b, gate_pulse(1, 60), sustain_modulated(1.5f));
    EXPECT_NEAR(out[2], 0.62832f * 2.0f, 1e-5f); // heading for 2.0
    EXPECT_EQ(out[12], 2.0f);                    // the peak at the attack's end
    EXPECT_EQ(out[60], 1.0f);                    // the sustain, doubled
}

TEST(Vadsr, ModulationAndSetValuesCountOnlyFromTheNextAttack)
{
    ModuleBench b(create_vadsr(shortEnvelope));
    b.set(8, MESSAGE_MIDI_INT, 32);
    envelope_play_modulated(b, gate_pulse(1, 60), sustain_modulated(1.5f));
    b.set(3, MESSAGE_MIDI_INT, 32); // adsr's sustain would follow at once
    std::vector<float> out = envelope_play_modulated(b, gate_pulse(0, 20), sustain_modulated(0.5f));
    EXPECT_EQ(out.back(), 1.0f); // the sustain of the last attack
    out = envelope_play_modulated(b, gate_pulse(200, 60), sustain_modulated(0.5f));
    EXPECT_EQ(out.back(), 32.0f * 0.007874016f); // the new attack: the set sustain, unmodulated
}

TEST(Vadsr, EveryInputAtHalfPlaysAndReportsExactlyAsAdsr)
{
    std::vector<float> gate = gate_pulse(3, 50, 40);
    const std::vector<float> more = gate_pulse(0, 5, 30);
    gate.insert(gate.end(), more.begin(), more.end());
    gate.insert(gate.end(), {0.1f, 0.1f, 0.05f, 0.1f, 1.0f});
    for (int linear : {0, 1})
        for (int block : {0, 512, 7})
        {
            ModuleBench plain(create_adsr(shortEnvelope)), modulated(create_vadsr(shortEnvelope));
            RecordingListener plain_reports, modulated_reports;
            attach_listener(plain.m, &plain_reports);
            attach_listener(modulated.m, &modulated_reports);
            for (ModuleBench *b : {&plain, &modulated})
                b->set(5, MESSAGE_MIDI_INT, (float)linear);
            for (int id : {6, 7, 8, 9})
                modulated.set(id, MESSAGE_MIDI_INT, 64);
            EXPECT_EQ(envelope_play(modulated, gate, block), envelope_play(plain, gate, block))
                << linear << ' ' << block;
            EXPECT_EQ(envelope_reports(modulated_reports), envelope_reports(plain_reports))
                << linear << ' ' << block;
            EXPECT_FALSE(plain_reports.messages.empty());
        }
}

TEST(Vadsr, ModulationThatIsNoNumberHasNoEffect)
{
    ModuleBench reference(create_vadsr(shortEnvelope));
    for (int id : {6, 7, 8, 9})
        reference.set(id, MESSAGE_MIDI_INT, 127);
    const std::vector<float> expected = envelope_play(reference, gate_pulse(1, 60, 120));
    for (float input : {NAN, INFINITY, -INFINITY})
    {
        ModuleBench b(create_vadsr(shortEnvelope));
        for (int id : {6, 7, 8, 9})
            b.set(id, MESSAGE_MIDI_INT, 127);
        EXPECT_EQ(envelope_play_modulated(b, gate_pulse(1, 60, 120), {input, input, input, input}),
                  expected)
            << input;
    }
}

TEST(Vadsr, ExtremeModulationKeepsTheLevelFinite)
{
    const float inputs[] = {1e30f, -1e30f, 1e6f, -1e6f};
    for (int linear : {0, 1})
        for (float input : inputs)
        {
            ModuleBench b(create_vadsr(shortEnvelope));
            b.set(5, MESSAGE_MIDI_INT, (float)linear);
            for (int id : {6, 7, 8, 9})
                b.set(id, MESSAGE_MIDI_FLOAT, 1e30f);
            const std::vector<float> out =
                envelope_play_modulated(b, gate_pulse(1, 60, 60), {input, input, input, input});
            for (float sample : out)
                ASSERT_TRUE(isfinite(sample)) << linear << ' ' << input;
        }
}

TEST(Vadsr, StateTextRoundTripsTimesGainsAndShape)
{
    ModuleBench b(create_vadsr("1000 64 0.25 0.5 0.75 2 env"));
    b.set(5, MESSAGE_MIDI_INT, 1);
    b.set(6, MESSAGE_MIDI_INT, 16);
    b.set(8, MESSAGE_MIDI_INT, 64);
    const std::string text = envelope_save(b.m);
    EXPECT_EQ(text, "   attack       0.25\n"
                    "   decay        0.5\n"
                    "   sustain      0.75\n"
                    "   release      2\n"
                    "   attack_mod   1\n"
                    "   decay_mod    0\n"
                    "   sustain_mod  2\n"
                    "   release_mod  0\n"
                    "   linear       1\n");
    ModuleBench copy(create_vadsr("1000 64 0 0 0 0 env2"));
    RecordingListener listener;
    attach_listener(copy.m, &listener);
    envelope_load(copy.m, text + "}\n");
    EXPECT_EQ(envelope_save(copy.m), text);
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int block : {0, 512}) // both entries are the linear ones
    {
        ModuleBench loaded(create_vadsr(shortEnvelope));
        envelope_load(loaded.m, " speed 9 linear 1 }");
        EXPECT_NEAR(envelope_play(loaded, gate_pulse(1, 3), block)[2], 0.1f, 1e-6f) << block;
    }
}

TEST(Vadsr, MalformedCreationTextsGiveNoModule)
{
    for (const char *text : {"", "1000 64 0.01 0.02 0.5 0.1", "1000 64 0.01 x 0.5 0.1 env"})
        EXPECT_EQ(create_vadsr(text), nullptr) << text;
    ModuleBench b(create_vadsr(shortEnvelope));
    EXPECT_STREQ(b.m->type_name, "vadsr");
    EXPECT_EQ(b.m->num_inputs, 5);
    EXPECT_EQ(b.m->num_outputs, 1);
}
