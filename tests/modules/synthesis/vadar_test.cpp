// The voltage-controlled attack-release envelope: its gains, other message kinds, time
// modulation read at each attack start, its likeness to adar, and its state text.
#include "modules/synthesis/creators.h"
#include "tests/modules/synthesis/envelope_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// At 1 kHz: a 40-sample attack, a 20-sample release.
const char *const slowAttack = "1000 64 0.04 0.02 ar";
} // namespace

// Ids 6 and 9 set the modulation gains in sixteenths: 32 is saved as 2 octaves per unit of input
// and 8 as 0.5. A message that is neither MIDI kind acts as value 0 whatever number it carries, so
// the two sends of 100 select AR and clear the attack time.
TEST(Vadar, GainsFromMidiValuesAndOtherKindsAsZero)
{
    ModuleBench b(create_vadar(slowAttack));
    b.set(6, MESSAGE_MIDI_INT, 32);
    b.set(9, MESSAGE_MIDI_FLOAT, 8);
    EXPECT_EQ(envelope_answer_of(b, 6), 32);
    EXPECT_EQ(envelope_answer_of(b, 9), 8);
    EXPECT_EQ(envelope_answer_of(b, 20), 1);
    EXPECT_EQ(b.get(2).first, 1);
    b.set(20, MESSAGE_VALUE, 100.0f); // any other kind reads v = 0: AR
    b.set(1, MESSAGE_TEXT, 100.0f);   // an instant attack
    EXPECT_EQ(envelope_save(b.m), "   attack       0\n"
                                  "   release      0.02\n"
                                  "   attack_mod   2\n"
                                  "   release_mod  0.5\n"
                                  "   mode         1\n"
                                  "   linear       0\n");
    // The answer 0 goes with mode 1 in the saved text above, so the two numbers must not be
    // exchanged for each other.
    EXPECT_EQ(envelope_answer_of(b, 20), 0);
}

TEST(Vadar, AttackModulationOfTwoOctavesQuartersTheAttack)
{
    for (int linear : {0, 1})
    {
        ModuleBench modulated(create_vadar(slowAttack)), plain(create_adar("1000 64 0.01 0.02 ad"));
        for (ModuleBench *b : {&modulated, &plain})
            b->set(5, MESSAGE_MIDI_INT, (float)linear);
        // An input of 0.5 is neutral. Here input 2 is 1.5, one unit above it, so the attack is
        // divided by 2^2: 0.04 s becomes 0.01 s, or 10 samples, the attack of the plain adar.
        modulated.set(6, MESSAGE_MIDI_INT, 32); // 2 octaves per unit
        const std::vector<float> out =
            envelope_play_modulated(modulated, gate_pulse(1, 60, 30), {1.5f, 0.5f});
        EXPECT_EQ(out, envelope_play(plain, gate_pulse(1, 60, 30))) << linear;
        // Input 2 back at 0.5 does not touch the envelope until the next attack.
        ModuleBench again(create_vadar(slowAttack));
        again.set(5, MESSAGE_MIDI_INT, (float)linear);
        again.set(6, MESSAGE_MIDI_INT, 32);
        // The same gate is split after 5 high samples, halfway through the 10-sample attack. The
        // second part begins high, so no new attack starts and the modulation read at the first
        // edge has to last.
        std::vector<float> first = envelope_play_modulated(again, gate_pulse(1, 5), {1.5f, 0.5f});
        const std::vector<float> rest = envelope_play(again, gate_pulse(0, 55, 30));
        first.insert(first.end(), rest.begin(), rest.end());
        EXPECT_EQ(first, out) << linear;
    }
}

TEST(Vadar, ReleaseModulationScalesTheRelease)
{
    ModuleBench modulated(create_vadar("1000 64 0.01 0.08 ar"));
    ModuleBench plain(create_adar("1000 64 0.01 0.02 ad"));
    // Input 3 at 2.5 is two units above neutral, so at 1 octave per unit 0.08 s is divided by 4
    // and gives the 0.02 s release of the plain module.
    modulated.set(9, MESSAGE_MIDI_INT, 16); // 1 octave per unit
    EXPECT_EQ(envelope_play_modulated(modulated, gate_pulse(1, 60, 30), {0.5f, 2.5f}),
              envelope_play(plain, gate_pulse(1, 60, 30)));
}

TEST(Vadar, EveryInputAtHalfPlaysAsAdarWithOneIndicatorInBothShapes)
{
    // The second pulse is high for 5 samples, far less than the 40-sample attack, so the gate
    // falls while the envelope is still rising.
    std::vector<float> gate = gate_pulse(3, 50, 40);
    const std::vector<float> more = gate_pulse(0, 5, 30);
    gate.insert(gate.end(), more.begin(), more.end());
    for (int mode_v : {0, 1})
        for (int linear : {0, 1})
        {
            ModuleBench plain(create_adar("1000 64 0.04 0.02 ad")),
                modulated(create_vadar(slowAttack));
            RecordingListener plain_reports, modulated_reports;
            attach_listener(plain.m, &plain_reports);
            attach_listener(modulated.m, &modulated_reports);
            for (ModuleBench *b : {&plain, &modulated})
            {
                b->set(5, MESSAGE_MIDI_INT, (float)linear);
                b->set(20, MESSAGE_MIDI_INT, (float)mode_v);
            }
            // A gain of 100 is 6.25 octaves per unit. It multiplies a distance of 0 from the
            // neutral 0.5, so the times must not change at all; a wrong neutral point would show
            // strongly.
            modulated.set(6, MESSAGE_MIDI_INT, 100);
            modulated.set(9, MESSAGE_MIDI_INT, 100);
            EXPECT_EQ(envelope_play(modulated, gate, 0), envelope_play(plain, gate, 0))
                << mode_v << ' ' << linear;
            // Whatever the shape or mode, the one id vadar reports here is 11.
            for (const t_message &message : modulated_reports.messages)
                EXPECT_EQ(message.id, 11);
            // The reports are compared with adar's in the exponential shape alone; for the linear
            // one the test asks just that there are some.
            if (linear == 0)
            {
                EXPECT_EQ(envelope_reports(modulated_reports), envelope_reports(plain_reports));
            }
            EXPECT_FALSE(modulated_reports.messages.empty());
        }
}

TEST(Vadar, StateTextRoundTripsTimesGainsModeAndShape)
{
    ModuleBench b(create_vadar(slowAttack));
    b.set(5, MESSAGE_MIDI_INT, 1);
    b.set(6, MESSAGE_MIDI_INT, 16);
    b.set(20, MESSAGE_MIDI_INT, 0);
    const std::string text = envelope_save(b.m);
    // Both times start at 0 here, so the times in the copy's text can come from nowhere but the
    // load.
    ModuleBench copy(create_vadar("1000 64 0 0 ar2"));
    RecordingListener listener;
    attach_listener(copy.m, &listener);
    // The saved text has no closing brace of its own; it is added here to end the block for the
    // reader.
    envelope_load(copy.m, text + "}\n");
    EXPECT_EQ(envelope_save(copy.m), text);
    // One notification per parameter, in rising id order.
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 4, 5, 6, 9, 20}));
    EXPECT_EQ(envelope_answer_of(copy, 5), 1);
}

TEST(Vadar, MalformedCreationTextsGiveNoModule)
{
    // In turn: no text at all, a missing name, and a time that is not a number. Each must give a
    // null pointer, not a module with default values.
    for (const char *text : {"", "1000 64 0.01 0.02", "1000 64 x 0.02 ar"})
        EXPECT_EQ(create_vadar(text), nullptr) << text;
    ModuleBench b(create_vadar(slowAttack));
    EXPECT_STREQ(b.m->type_name, "vadar");
    // Input 1 is the gate, 2 modulates the attack time and 3 the release time.
    EXPECT_EQ(b.m->num_inputs, 3);
}
