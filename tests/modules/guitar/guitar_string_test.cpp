// guitar_string's shell: creation text, parameter table, set-up coefficients, messages with
// their inversions and consolidation commands, the state text and the mirrored query.
#include "modular/module_parameters.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_record.h"
#include "parameters/Parameter.h"
#include "tests/modules/effects/qel_effects_rig.h"
#include "tests/modules/guitar/guitar_string_rig.h"

#include <gtest/gtest.h>

#include <complex>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
float value(ModuleBench &b, int id)
{
    return module_find_parameter(b.m, id)->parameter->getValue();
}

// Magnitude of a second-order section at w radians per sample. The six coefficients are the three
// of the numerator, then the three of the denominator. At w = 0 both delay terms are 1, which
// leaves the ratio of the two coefficient sums.
double section_magnitude(const double *s, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    return std::abs((s[0] + s[1] * z1 + s[2] * z2) / (s[3] + s[4] * z1 + s[5] * z2));
}
} // namespace

TEST(GuitarString, CreationTextGivesOffsetNameGainsAndPorts)
{
    ModuleBench b(create_guitar_string("44100 1024 -5 str1"));
    ASSERT_NE(b.m, nullptr);
    t_guitar_string *x = string_record(b);
    EXPECT_EQ(value(b, GS_SEMITONE_OFFSET), -5.0f);
    EXPECT_STREQ(b.m->name, "str1");
    EXPECT_STREQ(b.m->type_name, "guitar_string");
    EXPECT_EQ(b.m->num_inputs, 8);
    EXPECT_EQ(b.m->num_outputs, 4);
    EXPECT_FLOAT_EQ(x->gains[0].current, 1.4142135f);
    EXPECT_EQ(x->gains[1].current, 0.0f);
    // The gains start at their targets with no ramp pending, so a new string does not fade in.
    EXPECT_EQ(x->gains[0].remaining + x->gains[1].remaining, 0);
    EXPECT_EQ(b.m->params->last->parameter->getIndex(), GS_SEMITONE_OFFSET);
    EXPECT_EQ(b.m->params->last->flags, 1);
    EXPECT_EQ(b.m->params->count, 49);

    Parameter *dry_wet = module_find_parameter(b.m, GS_DRY_WET_BALANCE)->parameter;
    // The MIDI scale runs against the value here: 127 gives 0.785 and 0 gives 1.178.
    EXPECT_EQ(dry_wet->getMidiValue(), 127);
    EXPECT_FLOAT_EQ(dry_wet->getValue(), 0.7853982f);
    dry_wet->setMidiValue(0);
    EXPECT_FLOAT_EQ(dry_wet->getValue(), 1.1780972f);
    EXPECT_EQ(module_find_parameter(b.m, GS_BODY_SIZE)->parameter->getMidiValue(), 2);

    // These are copied before the rate change because set_sample_rate is expected to store the new
    // rate and leave the designed coefficients alone. A recomputed half period would be 48000 / (2
    // * 261.625), about 91.7 instead of 84.28.
    const float loss_b0 = x->loss.b0[0], nut_b0 = x->nut.b0, half = x->half_period;
    b.m->set_sample_rate(b.m, 48000);
    EXPECT_EQ(x->sample_rate, 48000.0f);
    EXPECT_EQ(x->loss.b0[0], loss_b0);
    EXPECT_EQ(x->nut.b0, nut_b0);
    EXPECT_EQ(x->half_period, half);
}

TEST(GuitarString, CreationTextsWithoutRateOrNameGiveNoModule)
{
    // The two spaces leave the argument field empty. The offset then falls back to 0 and the next
    // field is still taken as the name.
    ModuleBench empty_arguments(create_guitar_string("44100 1024  str1"));
    ASSERT_NE(empty_arguments.m, nullptr);
    EXPECT_EQ(value(empty_arguments, GS_SEMITONE_OFFSET), 0.0f);
    EXPECT_STREQ(empty_arguments.m->name, "str1");
    // In turn: nothing at all, a name alone, a rate that is no number, a missing name, a rate of
    // 0, and a null pointer. Creation must return nullptr for each of them.
    const char *const texts[] = {"",           "str1", "abc 1024 0 str1", "44100 1024 3",
                                 "0 1024 0 s", nullptr};
    for (const char *text : texts)
        EXPECT_EQ(create_guitar_string(text), nullptr) << (text ? text : "null");
}

TEST(GuitarString, SetUpAtTheOpenStringPitch)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    t_guitar_string *x = string_record(b);
    EXPECT_NEAR(x->f0, 261.625f, 1e-3f);
    // Half a period in samples: 44100 / (2 * 261.625) = 84.28.
    EXPECT_NEAR(x->half_period, 84.28f, 0.005f);
    // The write position is the whole part of the half period plus 18, the same sum that the range
    // test below keeps under 2048.
    EXPECT_EQ(x->write_at, 84 + 18);
    EXPECT_EQ(x->z_active, 1.0f); // Z_mute
    EXPECT_EQ(x->mute_mode, 1);
    // This is -2/12, two semitones below a fret pitch of 0.
    EXPECT_FLOAT_EQ(x->last_fret_pitch, -0.16666667f);

    // body_size 4 puts the dips 1.1 times higher: 106.7 and 205.7 Hz at their set gains.
    b.set(GS_BODY_SIZE, MESSAGE_VALUE, 4.0f);
    // Frequencies in Hz become radians per sample, the unit section_magnitude takes.
    const double w1 = 2.0 * M_PI * 106.7 / 44100.0, w2 = 2.0 * M_PI * 205.7 / 44100.0;
    EXPECT_NEAR(section_magnitude(x->body[0], w1), 0.84139514, 1e-3);
    EXPECT_NEAR(section_magnitude(x->body[1], w2), 0.7498942, 1e-3);
    // A tenth higher, at about 117.4 Hz, the gain is back above 0.9, so the dip is narrow as well
    // as deep enough.
    EXPECT_GT(section_magnitude(x->body[0], w1 * 1.1), 0.9);

    // Inharmonicity 0.02 is below the bank filters' threshold (a pure 4-sample delay) but the
    // fixed filter, designed with variable inharmonicity off, is a true allpass.
    b.set(GS_INHARMONICITY_S1, MESSAGE_VALUE, 0.02f);
    // The dispersion values are read after a reset, not straight after the message.
    b.m->reset(b.m);
    EXPECT_NEAR(x->dispersion_delay[0], 4.0f, 1e-4f);
    b.set(GS_VARIABLE_INHARMONICITY_ON, MESSAGE_VALUE, 0.0f);
    b.m->reset(b.m);
    for (int bank = 0; bank < 2; ++bank)
    {
        const t_gs_dispersion_lanes &d = x->banks[bank].dispersion;
        // With the last numerator coefficient at 1, the other four at 0 and a leading denominator
        // of 1, the bank filter is the plain delay of 4 samples. The first index is the
        // coefficient, the second the lane.
        EXPECT_EQ(d.b[4][0], 1.0f);
        EXPECT_EQ(d.a[0][0], 1.0f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(d.b[k][0], 0.0f) << k;
    }
    EXPECT_GT(x->dispersion_delay[0], 4.5f);
    const t_gs_dispersion_lanes &fixed = x->fixed_dispersion;
    // Four equal first-order allpasses in a row, each with a low-frequency delay of r samples.
    // Here r = (0.02 * 84.28 + 4) / 4 = 1.421 and g = -0.174. The z^-3 term of (g + z^-1)^4 is 4g,
    // about -0.696, and the total delay of 4r, about 5.69, agrees with the bound of 4.5 above.
    const float r = (0.02f * x->half_period + 4.0f) * 0.25f, g = (1.0f - r) / (1.0f + r);
    EXPECT_NEAR(fixed.b[3][0], 4.0f * g, 1e-6f);
    EXPECT_NE(fixed.b[3][0], 0.0f);
}

TEST(GuitarString, OffsetsBeyondTheLinesAreHeldToWhatTheyHold)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    t_guitar_string *x = string_record(b);
    // Unheld, -60 semitones would give a half period of 84.28 * 32, about 2697 samples, and 80
    // semitones less than one sample. The two huge values check that the power of two does not end
    // in infinity or zero.
    for (float s : {1e30f, -1e30f, -60.0f, 80.0f})
    {
        b.set(GS_SEMITONE_OFFSET, MESSAGE_VALUE, s);
        EXPECT_TRUE(isfinite(x->half_period)) << s;
        EXPECT_LT(floorf(x->half_period) + 18.0f, 2048.0f) << s;
        EXPECT_GT(x->half_period, 3.9f) << s;
    }
    // This offset needs no holding: the half period is about 2020 samples, and 2020 + 18 = 2038
    // still fits.
    b.set(GS_SEMITONE_OFFSET, MESSAGE_VALUE, -55.0f);
    EXPECT_LT(floorf(x->half_period) + 18.0f, 2048.0f);
    // Sets a known value first, so that the NAN message after it can be seen to change neither the
    // parameter nor the half period.
    b.set(GS_SEMITONE_OFFSET, MESSAGE_VALUE, 0.0f);
    b.set(GS_SEMITONE_OFFSET, MESSAGE_VALUE, NAN);
    EXPECT_EQ(value(b, GS_SEMITONE_OFFSET), 0.0f);
    EXPECT_NEAR(x->half_period, 84.28f, 0.005f);
}

TEST(GuitarString, MessagesMapAndRecompute)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    t_guitar_string *x = string_record(b);
    // The rows share one module, so order counts: the NAN row expects the 0.05 left by the row
    // before it. Gamma_s1 and delta0_s1 run backwards for MIDI, where 127 gives the lowest value,
    // while plain values are taken as sent. MIDI plectrum types are stored one higher and held to
    // 3.
    const struct
    {
        int id, kind;
        float sent, expected;
    } cases[] = {
        {GS_GAMMA_S1, MESSAGE_MIDI_INT, 127.0f, 0.0001f},
        {GS_GAMMA_S1, MESSAGE_VALUE, 0.05f, 0.05f},
        {GS_PLECTRUM_TYPE, MESSAGE_MIDI_INT, 0.0f, 1.0f},
        {GS_PLECTRUM_TYPE, MESSAGE_MIDI_INT, 5.0f, 3.0f},
        {GS_PLECTRUM_TYPE, MESSAGE_VALUE, 0.0f, 0.0f},
        {GS_DELTA0_S1, MESSAGE_MIDI_FLOAT, 1e20f, 0.05f}, // saturates at 127, inverted
        {GS_DELTA0_S1, MESSAGE_MIDI_FLOAT, NAN, 0.05f},   // ignored
        {GS_BODY_SIZE, MESSAGE_MIDI_INT, 1.0f, 1.0f},
    };
    for (const auto &c : cases)
    {
        b.set(c.id, c.kind, c.sent);
        EXPECT_NEAR(value(b, c.id), c.expected, c.expected * 1e-5f) << c.id << " " << c.sent;
    }
    EXPECT_EQ(x->loss_flag, 1); // the loss filters wait for the next pluck

    b.set(GS_NUT_FREQUENCY, MESSAGE_MIDI_INT, 60.0f);
    // A marker that a redesign of the nut filter would overwrite. Repeating MIDI 60 must leave it,
    // and 61 must replace it.
    x->nut.b0 = -1.0f;
    b.set(GS_NUT_FREQUENCY, MESSAGE_MIDI_INT, 60.0f);
    EXPECT_EQ(x->nut.b0, -1.0f);
    b.set(GS_NUT_FREQUENCY, MESSAGE_MIDI_INT, 61.0f);
    EXPECT_GT(x->nut.b0, 0.0f);

    b.set(GS_BALANCE_S1_S2, MESSAGE_VALUE, 1.0f);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(x->gains[k].remaining, 500);
    EXPECT_NEAR(x->gains[0].target, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(x->gains[1].target, 1.4142135f);
    // The ramp is linear: from 0 to 1.4142 in 500 steps is about 0.00283 per sample.
    EXPECT_FLOAT_EQ(x->gains[1].increment, 1.4142135f / 500.0f);
}

TEST(GuitarString, CommandNinetyFoldsOffsetsAndReports)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    t_guitar_string *x = string_record(b);
    b.set(GS_GAMMA_OFFSET, MESSAGE_VALUE, 10.0f);
    b.set(GS_VELOCITY_MOD_OFFSET, MESSAGE_VALUE, 20.0f);
    b.set(GS_PLECTRUM_POSITION_OFFSET, MESSAGE_VALUE, -30.0f);
    // The effective values are taken while the offsets still act. After the command the stored
    // parameters must equal them, which is what keeps the sound the same across the fold.
    const float gamma = *guitar_string_effective(x, GS_GAMMA_S1);
    const float ham_mod = *guitar_string_effective(x, GS_HAM_AMPLITUDE_MOD);
    const float position = *guitar_string_effective(x, GS_PLECTRUM_POSITION);
    // These two bounds show that the offsets did move the effective values. Without them the
    // comparisons after the command could pass with nothing folded.
    EXPECT_GT(gamma, 0.004f);
    EXPECT_GT(ham_mod, 4.3f);
    const float loss_b0 = x->loss.b0[0];
    b.set(90, MESSAGE_MIDI_INT, 0.0f);
    // The three offset messages above were sent with the listener attached and add nothing to this
    // list, so the ids come from the command alone.
    EXPECT_EQ(listener.ids(), (std::vector<int>{45, 44, 68, 4, 41, 34, 47, 36, 46, 37, 6,  9,
                                                1,  7,  10, 2, 50, 3,  66, 64, 57, 55, 72, 70}));
    for (int id : {GS_GAMMA_OFFSET, GS_VELOCITY_MOD_OFFSET, GS_PLECTRUM_POSITION_OFFSET})
        EXPECT_EQ(value(b, id), 0.0f) << id;
    EXPECT_FLOAT_EQ(value(b, GS_GAMMA_S1), gamma);
    EXPECT_FLOAT_EQ(value(b, GS_HAM_AMPLITUDE_MOD), ham_mod);
    EXPECT_FLOAT_EQ(value(b, GS_PLECTRUM_POSITION), position);
    EXPECT_EQ(*guitar_string_effective(x, GS_GAMMA_S1), gamma);
    // Since the effective values do not change, the loss filter must come out of the fold bit for
    // bit the same.
    EXPECT_EQ(x->loss.b0[0], loss_b0);

    // Without a listener the command still folds and nothing is told.
    b.m->listener = nullptr;
    b.set(GS_HAM_AMPLITUDE_OFFSET, MESSAGE_VALUE, 5.0f);
    b.set(94, MESSAGE_VALUE, 0.0f);
    EXPECT_EQ(value(b, GS_HAM_AMPLITUDE_OFFSET), 0.0f);
    // Still the 24 messages of command 90: neither the offset message nor command 94 added one.
    EXPECT_EQ(listener.messages.size(), 24u);
}

TEST(GuitarString, StateTextLines)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    std::ostringstream out;
    // The third argument is put in front of the line, ahead of its own leading space, so the first
    // line is 2 + 29 + 1 characters long.
    b.m->save_state(b.m, out, "  ");
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 55u);
    EXPECT_EQ(lines[0], "   Gamma_offset                0");
    EXPECT_EQ(lines[0].size(), 2u + 29u + 1u);
    const std::string text = saved_state(b.m);
    EXPECT_EQ(line_of(text, "Gamma_s1"), " Gamma_s1                    0.004");
    EXPECT_EQ(line_of(text, "Gamma_s1_real"), " Gamma_s1_real               0.004");
    EXPECT_EQ(line_of(text, "body_size"), " body_size                   2");
    EXPECT_EQ(lines_of(text).back(), " dry_wet_balance             0.785398");
    // Both are parameters of this module but have no line in the text, so their settings are not
    // carried by a save.
    EXPECT_EQ(line_of(text, "pm_frequency_mod"), "");
    EXPECT_EQ(line_of(text, "variable_inharmonicity_on"), "");
}

TEST(GuitarString, LoadedValuesAreHeldToTheirRanges)
{
    // Names in the text need not match the ids: plectrum_frequency sets the soft/hard parameter.
    // Numbers outside a range go to its nearest end, so 0.5 becomes 0.05, and 2.6 rounds to type
    // 3. A _real line, nan and 1e99 leave the default 0.004, but abc ends at the lowest value,
    // 0.0001.
    const struct
    {
        const char *line;
        int id;
        float expected;
    } cases[] = {
        {"plectrum_frequency 2000", GS_PLECTRUM_SOFT_HARD, 2000.0f},
        {"body_size 7", GS_BODY_SIZE, 4.0f},
        {"ham_frequency_mod 9", GS_HAM_AMPLITUDE_MOD, 4.3f},
        {"Gamma_s1_real 0.03", GS_GAMMA_S1, 0.004f},
        {"Gamma_s1 0.5", GS_GAMMA_S1, 0.05f},
        {"Gamma_s1 nan", GS_GAMMA_S1, 0.004f},
        {"Gamma_s1 1e99", GS_GAMMA_S1, 0.004f},
        {"Gamma_s1 abc", GS_GAMMA_S1, 0.0001f},
        {"switching_time 0", GS_SWITCHING_TIME, 0.005f},
        {"Z_mute -2", GS_Z_MUTE, 0.01f},
        {"delta0_s1 -5", GS_DELTA0_S1, 0.05f},
        {"dry_wet_balance 2", GS_DRY_WET_BALANCE, 1.1780972f},
        {"pm_frequency_mod 1", GS_PM_FREQUENCY_MOD, 0.0f},
        {"plectrum_type 2.6", GS_PLECTRUM_TYPE, 3.0f},
    };
    for (const auto &c : cases)
    {
        // A fresh module for each row, so that a line which is ignored shows the default and not
        // the value of an earlier row.
        ModuleBench b(create_guitar_string("44100 1024 0 s"));
        load_lines(b.m, c.line);
        EXPECT_NEAR(value(b, c.id), c.expected, c.expected * 1e-5f) << c.line;
        EXPECT_TRUE(isfinite(string_record(b)->switch_c) && isfinite(string_record(b)->z_active))
            << c.line;
    }
    // A text cut short still rebuilds the string; a token too long is cut and read on.
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    // The text ends on a name without a value. The complete pair before it must still count, and
    // z_active must follow Z_mute.
    std::istringstream cut("Z_mute 5\nbody_size");
    b.m->load_state(b.m, cut);
    EXPECT_EQ(value(b, GS_Z_MUTE), 5.0f);
    EXPECT_EQ(string_record(b)->z_active, 5.0f);
    load_lines(b.m, std::string(200, 'x') + " 3 Z_mute 2");
    // The Z_mute 2 behind the over-long token is not applied, so the 5 from the text cut short
    // stays.
    EXPECT_EQ(value(b, GS_Z_MUTE), 5.0f);
}

TEST(GuitarString, LoadReportsOnlyWhenSaved)
{
    ModuleBench b(create_guitar_string("44100 1024 0 s"));
    RecordingListener listener;
    // As in the shell test, the pointer alone brings no messages; attach_listener is what makes
    // the second load report.
    b.m->listener = &listener;
    load_lines(b.m, "Z_mute 2");
    EXPECT_TRUE(listener.messages.empty());
    attach_listener(b.m, &listener);
    load_lines(b.m, "Z_mute 2");
    ASSERT_EQ(listener.messages.size(), 42u);
    EXPECT_EQ(listener.ids().front(), 1);
    EXPECT_EQ(listener.ids()[38], 69);
    EXPECT_EQ(listener.messages[38].value.f, 0.0f);
    EXPECT_EQ(listener.ids().back(), 19);
}

TEST(GuitarString, QueryMirrorsTheMessages)
{
    ModuleBench b(create_guitar_string("44100 1024 -5 s"));
    Parameter *gamma = module_find_parameter(b.m, GS_GAMMA_S1)->parameter;
    Parameter *type = module_find_parameter(b.m, GS_PLECTRUM_TYPE)->parameter;
    gamma->setMidiValueFloat(30.0f);
    // MIDI messages for this parameter are inverted, so the query inverts back: 127 - 30 = 97. At
    // 30.6 the result 96.4 is answered as the whole number 96.
    EXPECT_EQ(b.get(GS_GAMMA_S1).second.value.f, 97.0f);
    EXPECT_EQ(b.get(GS_GAMMA_S1).second.kind, MESSAGE_MIDI_FLOAT);
    gamma->setMidiValueFloat(30.6f);
    EXPECT_EQ(b.get(GS_GAMMA_S1).second.value.f, 96.0f);
    EXPECT_EQ(b.get(GS_PLECTRUM_TYPE).second.value.f, 0.0f);
    type->setValue(3.0f);
    EXPECT_EQ(b.get(GS_PLECTRUM_TYPE).second.value.f, 2.0f);
    EXPECT_EQ(b.get(69).second.value.f, 0.0f);
    t_message request{};
    request.kind = MESSAGE_MIDI_FLOAT;
    request.value.f = 55.5f;
    EXPECT_EQ(b.m->get_parameter(b.m, GS_SEMITONE_OFFSET, &request), 0);
    EXPECT_EQ(request.kind, MESSAGE_MIDI_FLOAT);
    // The answer is a whole number in the MIDI kind, not the stored -5 and not the 55.5 placed in
    // the request.
    EXPECT_EQ(request.value.f, 55.0f);
}

TEST(GuitarString, StateRoundTripsIntoAFreshModule)
{
    ModuleBench a(create_guitar_string("44100 1024 0 s"));
    // Each value lies inside its parameter's range and prints in a few digits, so neither holding
    // nor rounding in the text can make the two saves differ.
    a.set(GS_GAMMA_OFFSET, MESSAGE_VALUE, 7.0f);
    a.set(GS_Z_MUTE, MESSAGE_VALUE, 3.0f);
    a.set(GS_BODY_SIZE, MESSAGE_VALUE, 0.0f);
    a.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 2.0f);
    a.set(GS_DRY_WET_BALANCE, MESSAGE_VALUE, 1.0f);
    const std::string text = saved_state(a.m);
    ModuleBench b(create_guitar_string("44100 1024 0 t"));
    load_lines(b.m, text);
    EXPECT_EQ(saved_state(b.m), text);
}
