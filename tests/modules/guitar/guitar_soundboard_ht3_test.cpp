// guitar_soundboard_ht3: its shorter lines, the orthogonal mixing, the third-order loss filters,
// the queries derived from the parameters and its state text under the shared type name.
#include "modules/guitar/creators.h"
#include "tests/modules/guitar/guitar_soundboard_rig.h"

#include <gtest/gtest.h>

#include <complex>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Checks the HT-3 body through its record: line lengths, mixing matrix, loss filter response,
// queries and loading. loss_gain is the yardstick for the filters: it evaluates a third-order
// section straight from its coefficients at w radians per sample, with a[0] taken as 1, so w = 0
// gives the gain at 0 Hz and w = pi the gain at half the rate. The tests set parameters by message
// or state text and then read the resulting design from the same record.
double loss_gain(const t_gsb_section &f, double w)
{
    const std::complex<double> z = std::polar(1.0, -w);
    const std::complex<double> n =
        (double)f.b[0] + z * ((double)f.b[1] + z * ((double)f.b[2] + z * (double)f.b[3]));
    const std::complex<double> d =
        1.0 + z * ((double)f.a[1] + z * ((double)f.a[2] + z * (double)f.a[3]));
    return std::abs(n / d);
}
} // namespace

TEST(GuitarSoundboardHt3, CreationGivesShortLinesOrthogonalMixingAndItsDefaults)
{
    ModuleBench b(create_guitar_soundboard_ht3("44100 512 body"));
    ASSERT_NE(b.m, nullptr);
    t_guitar_soundboard *x = soundboard_record(b);
    EXPECT_STREQ(b.m->type_name, "guitar_soundboard");
    EXPECT_EQ(b.m->num_inputs, 8);
    EXPECT_EQ(b.m->num_outputs, 1);
    EXPECT_EQ(soundboard_lengths(b), (std::vector<int>{89, 97, 113, 127}));
    EXPECT_FLOAT_EQ(x->body_rate, 50.0f);
    EXPECT_FLOAT_EQ(x->plate_rate, 30.0f);
    EXPECT_EQ(x->body_amp_1.value, 1.0f);
    EXPECT_EQ(x->body_amp_2.value, 1.0f);
    EXPECT_FLOAT_EQ(x->plate_tone.getUpperBound(), 0.2f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            double dot = 0.0;
            // Orthonormal rows mean that the mixing neither adds nor removes energy, which leaves
            // the decay to the loss filters.
            for (int k = 0; k < 4; ++k)
                dot += (double)x->mix[i][k] * x->mix[j][k];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-7) << i << " " << j;
        }
    EXPECT_FLOAT_EQ(x->mix[1][2], 0.826981902f);
    EXPECT_FLOAT_EQ(x->in_gain[1], 1.64716029f);
    EXPECT_FLOAT_EQ(x->out_tap[2], 0.0551127754f);

    b.set(GSB_SIZE, MESSAGE_MIDI_INT, 0.0f); // "Extra Small": the HT-3 times over 0.8
    // Lengths are cut to whole samples: 89 / 0.8 = 111.25 gives 111 and 127 / 0.8 = 158.75 gives
    // 158.
    EXPECT_EQ(soundboard_lengths(b), (std::vector<int>{111, 121, 141, 158}));
}

TEST(GuitarSoundboardHt3, LossFiltersKeepTheDecayAtZeroHertzAndDarkenWithThePlateTone)
{
    const float tones[] = {127.0f, 64.0f, 0.0f}; // knob 127: plate_tone 0.02; 0: 0.2
    // Starts above the first gain to be compared, so the first knob passes and later ones are held
    // against their predecessor.
    double previous_top = 2.0;
    for (float knob : tones)
    {
        ModuleBench b(create_guitar_soundboard_ht3("44100 512 b"));
        t_guitar_soundboard *x = soundboard_record(b);
        b.set(GSB_PLATE_DECAY, MESSAGE_MIDI_INT, 40.0f);
        b.set(GSB_PLATE_TONE, MESSAGE_MIDI_FLOAT, knob);
        const float rate = x->plate_rate;
        ASSERT_NEAR(rate, 2.0f * powf(400.0f, 87.0f / 127.0f), 1e-2f);
        for (int k = 0; k < 4; ++k)
        {
            const double F = exp(-(double)rate * x->length[k] / 44100.0);
            EXPECT_NEAR(loss_gain(x->loss[k], 0.0), F, 1e-4 * F) << knob << " line " << k;
            // At half the rate each shelf j passes g_j^2 of what it passes at 0 Hz.
            const double o = x->plate_tone.getValue(), N = x->length[k];
            const double e1 = exp(-200.0 * o * N / 44100.0), e2 = exp(-2000.0 * o * N / 44100.0),
                         e3 = exp(-10000.0 * o * N / 44100.0);
            const double g1 = e1, g2 = e2 / (g1 * g1), g3 = e3 / (g1 * g1 * g2 * g2);
            const double shelves = g1 * g1 * g2 * g2 * g3 * g3;
            EXPECT_NEAR(loss_gain(x->loss[k], M_PI) / F, shelves, 1e-2 * shelves) << knob;
        }
        const double top = loss_gain(x->loss[0], M_PI);
        EXPECT_LT(top, previous_top) << knob;
        previous_top = top;
    }
}

TEST(GuitarSoundboardHt3, QueriesDeriveEveryAnswerFromTheParameters)
{
    ModuleBench b(create_guitar_soundboard_ht3("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    const struct
    {
        int id;
        int value;
    } fresh[] = {{GSB_SIZE, 2},
                 {GSB_BODY_DECAY, 59},
                 {GSB_PLATE_DECAY, 70},
                 {GSB_PLATE_TONE, 127 - x->plate_tone.getMidiValue()},
                 {GSB_DECAY_OFFSET, 63}};
    // The decay replies are 127 minus the whole MIDI position: a body decay of 50 sits near 68.2,
    // counts as 68 and answers 59.
    for (const auto &c : fresh)
    {
        const auto [answer, reply] = b.get(c.id);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(reply.kind, MESSAGE_MIDI_INT) << c.id;
        EXPECT_EQ(reply.value.i, c.value) << c.id;
    }
    b.set(GSB_BODY_DECAY, MESSAGE_MIDI_FLOAT, 10.7f);
    // The fraction is lost here, whereas guitar_soundboard returns the last knob value as it was
    // sent.
    EXPECT_EQ(b.get(GSB_BODY_DECAY).second.value.i, 10);
    EXPECT_EQ(b.get(GSB_BODY_AMP_2).second.kind, MESSAGE_MIDI_FLOAT);
    EXPECT_EQ(b.get(GSB_BODY_AMP_2).second.value.f, 1.0f);
    EXPECT_EQ(b.get(GSB_BODY_TONE).first, 1);
}

TEST(GuitarSoundboardHt3, LoadHoldsThePlateToneAndReportsTheLoadedValues)
{
    ModuleBench b(create_guitar_soundboard_ht3("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    RecordingListener listener;
    attach_listener(b.m, &listener);
    std::istringstream in("decay_plate 0.5\ndecay_body0 2\nsize 4\n}\n");
    b.m->load_state(b.m, in);
    EXPECT_FLOAT_EQ(x->plate_tone.getValue(), 0.2f);
    // 97 / 1.1 = 88.2, cut to 88.
    EXPECT_EQ(x->length[1], 88);
    // The reports do not follow the order of the text: offset, body decay, plate decay, plate
    // tone, then size.
    ASSERT_EQ(listener.ids(), (std::vector<int>{20, 3, 5, 4, 1}));
    EXPECT_EQ(listener.messages[1].value.i, 127); // body_decay 2: MIDI 0
    EXPECT_EQ(listener.messages[3].value.i, 0);   // plate_tone at its maximum
    EXPECT_EQ(listener.messages[4].value.i, 4);

    std::ostringstream out;
    b.m->save_state(b.m, out, "");
    // The held value is written back, not the 0.5 that was read.
    EXPECT_NE(out.str().find(" decay_plate                0.2\n"), std::string::npos) << out.str();
}
