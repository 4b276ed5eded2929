// vd_reso_col on its own: its ports and registered parameters, the modes it runs, the held
// excitation range, strikes at the same and at a new pitch, the damper, the inputs that wait for
// a computation, messages, reports, state lines, the silent routine and the tube's radius input;
// the record is read where the value is not heard directly.
#include "modular/module_parameters.h"
#include "modules/modal/creators.h"
#include "modules/modal/resonator_kernels.h"
#include "tests/modules/modal/tone_power.h"
#include "tests/modules/modal/vd_body_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
struct Col : VdBodyRig
{
    explicit Col(const char *text = "44100 1024 0 c1") : VdBodyRig(create_vd_reso_col(text)) {}
    // A strike at the block's first sample, then n - 1 samples.
    void strike(int n = 64)
    {
        block(1, false); // the gate low first, so the next block's first sample is an edge
        block(n, true);
    }
};
} // namespace

TEST(VdResoCol, CreationGivesTenInputsTwentySixParametersAndFixedYPositions)
{
    Col c;
    ASSERT_NE(c.t.m, nullptr);
    EXPECT_EQ(c.t.m->num_inputs, 10);
    EXPECT_EQ(c.t.m->num_outputs, 2);
    EXPECT_STREQ(c.t.m->type_name, "vd_reso_col");
    EXPECT_EQ(c.t.m->params->count, 26);
    EXPECT_FLOAT_EQ(c.x->p.decay_mod.getValue(), 1.0f);
    // The y positions take no message and no state line.
    for (int id : {31, 33, 35, 38})
        c.set(id, 3);
    c.load("list_l_y 0.9\nexci_y 0.1\nexci_y_mod 1\nlist_r_y 0.2");
    for (float y :
         {c.x->p.list_l_y.getValue(), c.x->p.list_r_y.getValue(), c.x->p.exci_y.getValue()})
        EXPECT_FLOAT_EQ(y, 0.44375f);
    EXPECT_FLOAT_EQ(c.x->p.exci_y_mod.getValue(), 0.0f);
    c.set(39, 50);
    EXPECT_EQ(c.t.get(38).second.value.i, 50); // 38 reports exci_error
}

TEST(VdResoCol, TwoOctavesUpSeventeenStringModesRunAndTheResidualBandIsOff)
{
    Col c;
    c.set(1, 127); // frequency 2
    c.strike();
    for (int j = 0; j < 17; ++j)
        EXPECT_NEAR(c.x->bank.last_omega[j], 6575.228f * (float)(j + 1), 0.01f * (float)(j + 1));
    EXPECT_EQ(c.x->body.active_modes, 17);
    EXPECT_FALSE(c.x->hp_term_on);

    Col low; // at the base pitch all 30 run, with the band above them
    low.strike();
    EXPECT_EQ(low.x->body.active_modes, 30);
    EXPECT_TRUE(low.x->hp_term_on);
}

TEST(VdResoCol, TheExcitationPointIsHeldBetweenHalfAndTheLimitWithoutSpread)
{
    struct Case
    {
        int exci_x; // MIDI: 0.05 to 0.95
        float input, at;
    };
    const Case cases[] = {{0, 0.0f, 0.5f}, {127, 0.0f, 0.72323f}, {80, 0.0f, 0.0f}};
    for (const Case &k : cases)
    {
        Col c;
        c.set(34, k.exci_x);
        c.strike();
        const float at = k.at != 0.0f ? k.at : c.x->p.exci_x.getValue();
        ASSERT_GE(at, 0.5f);
        for (int j = 0; j < c.x->bank.mode_count; ++j)
            ASSERT_FLOAT_EQ(
                c.x->bank.exci_gain[j],
                resonator_shape_gain(c.x->bank.shapes, c.x->bank.grid_points, false, j, at, 0.0f))
                << k.exci_x << " mode " << j;
    }
}

TEST(VdResoCol, AStrikeAtTheSamePitchKeepsTheRingingAndOneAtANewPitchSilencesItFirst)
{
    struct Case
    {
        int frequency; // MIDI of the second strike
        bool keeps;
    };
    for (const Case &k : {Case{64, true}, Case{70, false}})
    {
        Col c;
        c.set(1, 64);
        c.strike(512);
        c.block(512, false);
        ASSERT_NE(c.x->bank.state_y1[0], 0.0f);
        c.set(1, k.frequency);
        // A strike without force: what sounds after it is what was ringing.
        c.block(1, false);
        std::fill(c.t.in[1].begin(), c.t.in[1].end(), 0.0f);
        c.t.in[5].assign(512, 1.0f);
        c.t.process(256);
        const float after = peak(c.t.out[0], 0, 256);
        if (k.keeps)
            EXPECT_GT(after, 1e-3f) << k.frequency;
        else
            EXPECT_LT(after, 1e-5f) << k.frequency; // only the band above the modes
    }
}

TEST(VdResoCol, TheDamperShortensEveryDecayAtOnceUnlessMutedDecayIsWhole)
{
    struct Case
    {
        int decay_muted; // MIDI; 127 is 1
        bool shorter;
    };
    for (const Case &k : {Case{64, true}, Case{127, false}})
    {
        Col c;
        c.set(23, k.decay_muted);
        c.strike();
        std::vector<float> before(c.x->bank.coef_a2, c.x->bank.coef_a2 + 30);
        c.t.in[0].assign(512, 0.0f); // the damper falls
        c.block(1, false);
        for (int j = 0; j < 30; ++j)
            if (k.shorter) // a larger damping: (1 - b) / (1 + b) falls
                ASSERT_LT(c.x->bank.coef_a2[j], before[(size_t)j]) << j;
            else
                ASSERT_FLOAT_EQ(c.x->bank.coef_a2[j], before[(size_t)j]) << j;
    }
}

TEST(VdResoCol, InharmonicityAndToneInputsWaitForAComputationThatRereadsThem)
{
    Col c;
    c.set(90, 127); // inharm_opening_mod 0.2
    c.strike();
    const float first = c.x->bank.last_omega[5];
    c.t.in[4].assign(512, 5.0f);  // inharmonicity input: (0.2 * 5)^3 = 1
    c.t.in[9].assign(512, -1.0f); // tone input
    c.strike();                   // same pitch, nothing dirty: the coefficients stay
    EXPECT_EQ(c.x->bank.last_omega[5], first);
    EXPECT_EQ(c.x->effective_inharmonicity, 0.0f);
    c.set(2, 64); // a message marks the coefficients
    c.strike();
    EXPECT_NEAR(c.x->effective_inharmonicity, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(c.x->tone_value, -1.0f + c.x->p.tone.getValue());
    EXPECT_GT(c.x->bank.last_omega[5], 2.0f * first); // the ratios stretched to r^2
}

TEST(VdResoCol, StateLinesButtonsInvertedListeningAndTheSilentRoutine)
{
    // Types load with their button; a type beyond the range sets the last type and keeps it.
    Col plate;
    plate.load("type 5");
    EXPECT_EQ(plate.x->radio_id, 55);
    Col nine;
    nine.load("type 9");
    EXPECT_EQ(nine.x->p.type.value.value, 8);
    EXPECT_EQ(nine.x->radio_id, 50);

    // Inverted: id 30 moves the right point, reports it and is saved as list_r_x; a load puts both
    // points at once.
    Col inv("44100 1024 1 c");
    inv.set(30, 20);
    EXPECT_EQ(inv.t.get(30).second.value.i, 20);
    EXPECT_EQ(inv.x->p.list_r_x.getMidiValue(), 20);
    const std::string text = inv.saved();
    EXPECT_NE(text.find(" list_r_x                    0.164331\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 28);
    Col copy;
    copy.load(text);
    EXPECT_EQ(copy.saved(), text);
    copy.load("decay0 nan\namp 9\ndecay0 0");
    EXPECT_FLOAT_EQ(copy.x->p.decay.getValue(), 0.05f); // nan ignored, 0 held to the range
    EXPECT_FLOAT_EQ(copy.x->p.amp.getValue(), 4.0f);
    EXPECT_FLOAT_EQ(copy.x->ramp_r_x.current, copy.x->p.list_r_x.getValue());
    EXPECT_EQ(copy.x->ramp_r_x.remaining, 0);

    // The lit button relights and rebuilds: the modes start again at middle C.
    Col c;
    RecordingListener listener;
    attach_listener(c.t.m, &listener);
    c.set(1, 100);
    c.strike(512);
    ASSERT_NE(c.x->bank.state_y1[0], 0.0f);
    c.set(50, 0);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].value.i, 1);
    EXPECT_EQ(c.x->bank.state_y1[0], 0.0f);
    EXPECT_EQ(c.x->bank.last_omega[0], 1643.807f);

    // Off: 512 zeros once; on again from cleared states.
    c.strike(512);
    c.set(65535, 0);
    c.t.process(32);
    for (float v : c.t.out[1])
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(c.x->bank.state_y1[3], 0.0f);
    c.t.out[1].assign(512, 7.0f);
    c.t.process(32);
    EXPECT_EQ(c.t.out[1][0], 7.0f);
    c.set(65535, 1);
    c.strike(512);
    EXPECT_GT(peak(c.t.out[0], 0, 512), 1e-3f);
}

TEST(VdResoCol, TheTubeTakesItsRadiusInputAtAStrikeAndHoldsItsOpening)
{
    Col c;
    c.set(60, 7);
    c.t.in[6].assign(512, 1.0f);   // radius input: one octave narrower
    c.t.in[7].assign(512, -20.0f); // opening input: far below, held at 0.1
    c.strike(512);
    EXPECT_FLOAT_EQ(c.x->effective_radius, c.x->p.tube_radius.getValue() * 0.5f);
    EXPECT_FALSE(c.x->radius_dirty);
    t_resonator_tube expect{};
    resonator_tube_end_filter(&expect, c.x->effective_radius, 44100.0f, 0.1f);
    EXPECT_FLOAT_EQ(c.x->body.tube.end_c1, expect.end_c1);
    EXPECT_FLOAT_EQ(c.x->body.tube.end_c0, expect.end_c0);
    EXPECT_GT(peak(c.t.out[0], 0, 512), 0.0f);
    EXPECT_EQ(c.t.out[0], c.t.out[1]);
}
