// The brass module's record, creation, state text and parameter reactions.
#include "tests/modules/wave_guide/brass_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

using brass_fixture::Brass;

namespace
{
// Takes the first word of each line of the saved text, in line order, and drops the values. A
// blank line would add an empty key and so fail a comparison with the expected list.
std::vector<std::string> saved_keys(t_module *m)
{
    std::vector<std::string> keys;
    std::istringstream in(saved_text(m));
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string key;
        words >> key;
        keys.push_back(key);
    }
    return keys;
}

// The expected result of a reaction that marks the whole range, in the ascending order in which
// marked() collects its notes.
std::vector<int> all_notes()
{
    std::vector<int> notes;
    for (int n = 0; n < BRASS_NOTES; ++n)
        notes.push_back(n);
    return notes;
}
} // namespace

TEST(Brass, CreationGivesTheFactoryTables)
{
    // The fixture's default text supplies the rate 44100 and the name b1 checked below.
    Brass b;
    ASSERT_NE(b.m, nullptr);
    EXPECT_EQ(b->sample_rate, 44100.0f);
    EXPECT_STREQ(b.m->type_name, "brass");
    EXPECT_STREQ(b.m->name, "b1");
    EXPECT_EQ(b.m->num_inputs, 7);
    EXPECT_EQ(b.m->num_outputs, 2);
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        EXPECT_EQ(b->tuning_done[n], 1) << n;
        EXPECT_EQ(b->note_corresp_table[n], n) << n;
        // The table starts at this frequency for each note, while the lips themselves start at
        // 2205.2283 Hz, the value that goes into the zeta formula below. The two agree only after
        // a reaction has written both.
        EXPECT_EQ(b->reed_freq[n], 649.228271f) << n;
        EXPECT_EQ(b->gamma_coef[n], 1.0f) << n;
        // The derived tables keep the values of the parameters' defaults.
        EXPECT_FLOAT_EQ(b->zeta_note[n], (float)(sqrt(0.157402 / 0.0231) * 0.8749 * 0.01 /
                                                 (2205.2283 * 0.007 * 0.007)))
            << n;
        // The top velocity entry is the note's own zeta, about 0.2114 with these defaults. The
        // float is widened to double before the exact comparison, so the entry must come from the
        // rounded float and not from the double formula.
        EXPECT_EQ(b->zeta_tuning[n].velocity[127], (double)b->zeta_note[n]) << n;
    }
    // Note 69 is 440 Hz and the frequency doubles every 12 notes, hence 880 Hz for note 81.
    EXPECT_NEAR(b->note_frequency[69], 440.0, 1e-5);
    EXPECT_NEAR(b->note_frequency[81], 880.0, 1e-4);
    EXPECT_EQ(b->mode_sign, -1.0);
    // At 44100 Hz 441 frames are 10 ms; with a step of 1/442 a fade from 0 to 1 takes one frame
    // more than that.
    EXPECT_EQ(b->closing_step, 1.0 / 442.0);
    EXPECT_EQ(b->reed_slide_step, 1.0 / 442.0);
}

TEST(Brass, NamesAreCutAt63Characters)
{
    // 80 characters are well past the limit. Reading the result back as a C string also requires
    // the terminator to follow directly after the 63rd character.
    const std::string name(80, 'n');
    Brass b(("44100 512 " + name).c_str());
    ASSERT_NE(b.m, nullptr);
    EXPECT_EQ(std::string(b.m->name), name.substr(0, 63));
}

TEST(Brass, TextsWithoutAUsableRateBuildNoModule)
{
    // The first three texts end before the name; the others have all three fields, but their rate
    // is not a number, not positive or not finite. Each must give null rather than a half-built
    // module, as must a null text.
    for (const char *text : {"", "44100", "44100 512", "rate 512 b1", "0 512 b1", "-44100 512 b1",
                             "nan 512 b1", "inf 512 b1"})
        EXPECT_EQ(create_brass(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_brass(nullptr), nullptr);
}

TEST(Brass, FreshStateTextHoldsTheSavedScalarsInRegistrationOrder)
{
    Brass b;
    // The whole list is compared, so adding, dropping, moving or respelling a saved parameter
    // fails here. Several parameters that the reaction cases below write, such as reed_frequency,
    // note_selector and reset_instrument, are not among the saved scalars.
    const std::vector<std::string> expected = {"tube_radius",
                                               "tube_theta_degree",
                                               "tube_extremity",
                                               "radiation_losses",
                                               "tube_radius_rad",
                                               "piston",
                                               "pitchbase",
                                               "pitchtrack_wait",
                                               "tuning_param_first_step",
                                               "transient_nb_periods",
                                               "burger_coef",
                                               "overblow_note",
                                               "tube_losses_gain",
                                               "embouchure_radius",
                                               "embouchure_length",
                                               "embouchure_conicity",
                                               "loss_embouchure",
                                               "breath_sensitivity",
                                               "cup_radius",
                                               "embouchure_gain",
                                               "loss_embouchure_rad",
                                               "localized_variables",
                                               "reed_gain",
                                               "reed_opening",
                                               "reed_viscosity",
                                               "reed_flow_inertia",
                                               "mode",
                                               "choc",
                                               "breath",
                                               "breath_tune",
                                               "tuning_variable",
                                               "mod_wheel",
                                               "coarse",
                                               "full_range",
                                               "strong_reed",
                                               "z_cor",
                                               "intepolation_time",
                                               "legato_intepolation_time",
                                               "attack1_time",
                                               "attack_mod",
                                               "attack2_time",
                                               "sustain_time",
                                               "release_time",
                                               "release_time_auto",
                                               "sustain_time_auto",
                                               "hole_closing_time",
                                               "reed_slide_time",
                                               "noise_gain",
                                               "vibrato_gain_gamma",
                                               "vibrato_gain_zeta",
                                               "noise_color",
                                               "vel_ref",
                                               "gamma_ref",
                                               "Psi",
                                               "zeta",
                                               "pitch_tracking_bp_Q",
                                               "pitch_tracking_bp_width",
                                               "pitch_detected",
                                               "correct_pitch",
                                               "transient_filter",
                                               "tr_filter_Q",
                                               "tuning_switch",
                                               "ap",
                                               "register_hole"};
    EXPECT_EQ(saved_keys(b.m), expected);
    // A loaded text changes nothing of what it holds: the same text comes back.
    const std::string text = saved_text(b.m);
    // Loading goes into a separate new model, and the complete texts are compared, values
    // included.
    Brass copy;
    load_text(copy.m, text);
    EXPECT_EQ(saved_text(copy.m), text);
}

// Tables set by hand at the creation rate must be left alone by set_sample_rate itself and be
// converted to the new rate by the next state load. The model's other rate-dependent values stay
// at the creation rate.
TEST(Brass, SampleRateChangeReachesOnlyTheDelayTablesAtTheNextLoad)
{
    // 48000 exercises the conversion; 44100 is the creation rate, where the delays must come
    // through as plain sums without rounding.
    for (int rate : {48000, 44100})
    {
        Brass b;
        for (int j = 0; j < BRASS_NOTES; ++j)
        {
            b->tube_D[j] = 100 + 50 * j;
            b->reg_D[j] = 7 * j;
            // The correction cycles through -1, 0 and 1, so delays are shortened, kept and
            // lengthened.
            b->length_correction[j] = j % 3 - 1;
        }
        b.m->set_sample_rate(b.m, rate);
        EXPECT_EQ(b->sample_rate, (float)rate);
        // sample_rate follows the change, but rate, nyquist and min_reed_frequency still belong to
        // 44100, so code that reads them does not see the new rate.
        EXPECT_EQ(b->rate, 44100.0);
        EXPECT_EQ(b->nyquist, 22050.0);
        EXPECT_EQ(b->min_reed_frequency, 44100.0 * 6.1042607740202661e-05);
        EXPECT_EQ(b->tube_delay[10], 0) << "nothing before a load";
        // One line for a parameter that is not a delay is enough: the load as a whole triggers the
        // rebuild of the delay tables.
        load_text(b.m, "z_cor 0.5");
        for (int j = 0; j < BRASS_NOTES; ++j)
        {
            // The correction counts samples at the creation rate, so it is added before scaling.
            const int sum = b->tube_D[j] + b->length_correction[j];
            if (rate == 44100)
            {
                EXPECT_EQ(b->tube_delay[j], sum) << j;
                EXPECT_EQ(b->reg_delay[j], b->reg_D[j]) << j;
            }
            else
            {
                // Adding 0.5 before floor rounds to the nearest sample. For j = 10 the sum is 600
                // + 0 and 600 * 48000 / 44100 = 653.06, giving 653; reg_D is 70 there and gives
                // 76.
                EXPECT_EQ(b->tube_delay[j], (int)floor(sum * 48000.0 / 44100.0 + 0.5)) << j;
                EXPECT_EQ(b->reg_delay[j], (int)floor(b->reg_D[j] * 48000.0 / 44100.0 + 0.5)) << j;
            }
            // The copies hold the unscaled entries, even when the delays were converted.
            EXPECT_EQ(b->tube_D_copy[j], b->tube_D[j]) << j;
            EXPECT_EQ(b->length_correction_copy[j], b->length_correction[j]) << j;
        }
    }
    Brass b;
    b.m->set_sample_rate(b.m, 0);
    EXPECT_EQ(b->sample_rate, 44100.0f) << "a rate of 0 would scale every delay to nothing";
}

// Each case runs setup, clears the marks, runs act, then compares both the model's values and the
// exact list of notes left marked. A reaction that marks one note too many fails just like one
// that forgets a note.
TEST(Brass, ReactionsWriteAndMarkTheirNotes)
{
    struct Case
    {
        const char *name;
        // setup brings the model into the state the case needs, act makes the one change under
        // test, and check looks at the values afterwards.
        std::function<void(Brass &)> setup, act, check;
        std::vector<int> marked;
    };
    const float f1000 = 1000.0f;
    const Case cases[] = {
        {"reed_frequency writes the current note",
         [](Brass &) {},
         [&](Brass &b) { b.value(13, f1000); },
         [&](Brass &b)
         {
             // A new model has 60 as its current note; the neighbour 61 shows that the write stays
             // on that one note.
             EXPECT_EQ(b->reed_freq[60], f1000);
             EXPECT_EQ(b->reed_freq[61], 649.228271f);
             EXPECT_EQ(b->reed_omega, BRASS_TWO_PI * f1000);
         },
         {60}},
        {"reed_frequency with full_range writes every note", [](Brass &b) { b.value(69, 1); },
         [&](Brass &b) { b.value(13, f1000); },
         [&](Brass &b)
         {
             for (int n = 0; n < BRASS_NOTES; ++n)
                 EXPECT_EQ(b->reed_freq[n], f1000) << n;
         },
         all_notes()},
        {"reed_frequency while coarse writes nothing but retunes",
         [](Brass &b) { b.value(59, 1); },
         [&](Brass &b) { b.value(13, f1000); },
         [&](Brass &b)
         {
             // While coarse is on, the lips follow the new frequency at once, but the note's
             // stored value and its mark stay as they were.
             EXPECT_EQ(b->reed_freq[60], 649.228271f);
             EXPECT_EQ(b->reed_omega, BRASS_TWO_PI * f1000);
             EXPECT_EQ(b->phase_fade, 0.0);
         },
         {}},
        {"reed_frequency above the Nyquist frequency writes but keeps the lips",
         [](Brass &) {},
         [](Brass &b)
         {
             // Lowering the limit by hand lets an ordinary 1000 Hz exceed it.
             b->nyquist = 900.0;
             b.value(13, 1000.0f);
         },
         [](Brass &b)
         {
             // The table takes the value all the same; the lips keep the frequency they had, here
             // the default of 2205.2283 Hz.
             EXPECT_EQ(b->reed_freq[60], 1000.0f);
             EXPECT_EQ(b->reed_omega, BRASS_TWO_PI * 2205.2283f);
         },
         {60}},
        {"length_correction_plus adds a sample",
         [](Brass &b) { b->tube_delay[60] = 40; },
         [](Brass &b) { b.value(66, 1.0f); },
         [](Brass &b)
         {
             // Correction, its copy and the running delay must move together, here from 0 to 1 and
             // from 40 to 41, so that the new length is heard without waiting for a load.
             EXPECT_EQ(b->length_correction[60], 1);
             EXPECT_EQ(b->length_correction_copy[60], 1);
             EXPECT_EQ(b->tube_delay[60], 41);
         },
         {60}},
        {"length_correction_plus at 0 does nothing",
         [](Brass &b)
         {
             // This press already brings the correction to 1. Going back to 0 in act is also a
             // change of value, and it must neither add a second sample nor mark the note.
             b.value(66, 1.0f);
             b.unmark_all();
         },
         [](Brass &b) { b.value(66, 0.0f); },
         [](Brass &b) { EXPECT_EQ(b->length_correction[60], 1); },
         {}},
        {"length_correction_minus removes a sample",
         [](Brass &b) { b->tube_delay[60] = 40; },
         [](Brass &b) { b.value(67, 1.0f); },
         [](Brass &b)
         {
             EXPECT_EQ(b->length_correction[60], -1);
             EXPECT_EQ(b->tube_delay[60], 39);
         },
         {60}},
        {"overblow_note marks the current note and those above",
         [](Brass &b) { b->current_note = 100; },
         [](Brass &b) { b.value(8, 80.0f); },
         [](Brass &) {},
         {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
          114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127}},
        {"reset_instrument as a message marks every note", [](Brass &) {},
         [](Brass &b) { b.value(1, 1.0f); }, [](Brass &) {}, all_notes()},
        {"reset_instrument from a state only rescales",
         [](Brass &b) { b->tube_D[5] = 77; },
         [](Brass &b)
         {
             // The value is stored without a message and then announced as loaded, which is how
             // this case imitates a state load. A real reset would mark every note, as the case
             // above shows; here tube_D keeps its 77 and reaches tube_delay unscaled, since both
             // rates are 44100.
             b->reset_instrument.updateValue(1.0f);
             b.m->parameter_changed(b.m, 1, PARAMETER_LOADED);
         },
         [](Brass &b) { EXPECT_EQ(b->tube_delay[5], 77); },
         {}},
        {"note_selector writes while coarse", [](Brass &b) { b.value(59, 1); },
         [](Brass &b) { b.value(57, 72.0f); },
         [](Brass &b)
         {
             // Only the current note's entry is redirected to 72, yet every note ends up marked.
             EXPECT_EQ(b->note_corresp_table[60], 72);
             EXPECT_EQ(b->note_corresp_table[61], 61);
         },
         all_notes()},
        {"gamma_selector writes without marking",
         [](Brass &) {},
         [](Brass &b) { b.value(56, 1.5f); },
         [](Brass &b) { EXPECT_EQ(b->gamma_coef[60], 1.5f); },
         {}},
        {"frequency_shift retunes every note from its pitch", [](Brass &) {},
         [](Brass &b) { b.value(49, 40.0f); },
         [](Brass &b)
         {
             // The shift is stored for the current note alone and subtracted from its pitch:
             // 261.63 - 40 gives about 221.63 Hz. The other notes are rewritten too, to their
             // plain pitch, which replaces the starting value of 649.228271.
             EXPECT_EQ(b->freq_shift[60], 40.0f);
             EXPECT_EQ(b->reed_freq[60], (float)(b->note_frequency[60] - 40.0));
             EXPECT_EQ(b->reed_freq[61], (float)b->note_frequency[61]);
         },
         all_notes()},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Brass b;
        c.setup(b);
        // Creation leaves every note marked and setup may mark more, so the marks are cleared here
        // for the list to show the work of act alone.
        b.unmark_all();
        c.act(b);
        c.check(b);
        EXPECT_EQ(b.marked(), c.marked);
    }
}

// All steps share one model and build on each other, so their order matters: the glide length
// depends on the delay set before it, and the correct_pitch checks need the tuning to be running.
TEST(Brass, SwitchesSetTheirModes)
{
    Brass b;
    b.value(29, 1.0f);
    EXPECT_EQ(b->mode_sign, -1.0);
    // One period of 2205.2283 Hz is about 20 frames at 44100 Hz, so this delay is half a period.
    EXPECT_EQ(b->reed.delay, 10) << "the delayed lip at the default frequency";
    b.value(29, 0.0f);
    EXPECT_EQ(b->mode_sign, 1.0);
    EXPECT_EQ(b->reed.delay, 3);
    // The 10 is the delay of the mode just left, not the new 3, and 441 frames are added to it.
    EXPECT_EQ(b->reed_glide_steps, 10 + 441) << "the glide starts from the delay before";
    b.value(38, 1.0f);
    EXPECT_EQ(b->choc_sign, 1.0);
    b.value(83, 1.0f);
    EXPECT_EQ(b->control_mode, 97);
    b.value(72, 1.0f);
    EXPECT_EQ(b->tuning_mode, 1);
    // Switching the tuning on puts the envelope straight into 89, the state in which a note's
    // level is held.
    EXPECT_EQ(b->envelope_state, 89);
    // Empties the record so that it shows just what the next write reports.
    b.listener.reports.clear();
    b.value(64, 1.0f);
    // The request is kept in the flag while the visible parameter falls back to 0, and the
    // listener is told of that 0 so that a display can follow. Code that needs the request must
    // read the flag.
    EXPECT_EQ(b->correct_pitch_flag, 1);
    EXPECT_EQ(b->correct_pitch.getValue(), 0.0f) << "cleared while the tuning runs";
    EXPECT_EQ(b.listener.reports, (std::vector<std::pair<int, int>>{{64, 0}}));
    b.value(72, 0.0f);
    EXPECT_EQ(b->tuning_mode, 0);
    EXPECT_EQ(b->tuning_state, 110);
    EXPECT_EQ(b->tuning_target, 109);
    // Leaving the tuning also restores the pointer to the variable being tuned; a run starts with
    // it on u_a_value.
    EXPECT_EQ(b->tuned_ptr, &b->zeta_value);
    EXPECT_EQ(b->correct_pitch_flag, 0);
}

// Noise vanishes in two ways: no flow through open lips, or flow against lips closed by parameter
// 11. Both must end in the same finite filter, with no division by the missing flow or opening.
TEST(Brass, BreathNoiseFilterHasItsLowerLimitForNoFlowAndClosedLips)
{
    for (bool closed : {false, true})
    {
        Brass b;
        if (closed)
            b.value(11, 0.0f);
        brass_update_lip_filter(b.operator->(), closed ? 1.0 : 0.0);
        EXPECT_EQ(b->noise_level, 0.0) << closed;
        // Entry 0 holds the divisor, and the entries checked below are already divided by it.
        EXPECT_DOUBLE_EQ(b->noise_filter[0], 10204.0) << closed;
        EXPECT_DOUBLE_EQ(b->noise_filter[2], 19992.0 / 10204.0) << closed;
        EXPECT_DOUBLE_EQ(b->noise_filter[3], 9804.0 / 10204.0) << closed;
        EXPECT_DOUBLE_EQ(b->noise_filter[4], 200.0 / 10204.0) << closed;
    }
    Brass b;
    brass_update_lip_filter(b.operator->(), 1.0);
    // The counterpart with flow and open lips: the level grows with the square of the lips'
    // angular frequency, and the defaults give about 0.419.
    const double w = BRASS_TWO_PI * 2205.2283f;
    EXPECT_NEAR(b->noise_level, 0.0016666666 * w * w * 0.157402f * 0.0231f * 0.00036000001430511479,
                1e-9);
}

// A setting of 0.5 gives the factor 2, the overshoot of the attack above the held level. At 0 a
// plain reciprocal would be infinite and would spread into the pressure envelope, so the test asks
// for a finite factor without fixing its value.
TEST(Brass, SustainTimeZeroKeepsTheSustainFactorFinite)
{
    Brass b;
    b.value(75, 0.5f);
    EXPECT_EQ(b->sustain_rate, 2.0);
    b.value(75, 0.0f);
    EXPECT_TRUE(isfinite(b->sustain_rate));
}
