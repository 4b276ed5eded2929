// gtr_amp beyond its tone stage: the switches and the output gain, the speaker's filters and
// what rebuilds or clears them, ramps and snaps, reset, and a run inside a graph.
#include "modules/guitar/creators.h"
#include "modules/guitar/gtr_amp.h"
#include "tests/modules/guitar/guitar_chain_rig.h"

#include <algorithm>

namespace
{
t_gtr_amp *record(ModuleBench &b)
{
    return (t_gtr_amp *)b.m;
}

std::vector<float> render(ModuleBench &b, int n)
{
    b.process(n);
    return std::vector<float>(b.out[0].begin(), b.out[0].begin() + n);
}
} // namespace

// With both stages off the output is the input times 10^(amp_amp_dB / 20): exactly the input
// at 0 dB.
TEST(GtrAmp, StagesOffLeaveTheOutputGainAlone)
{
    for (float db : {0.0f, 6.0f, -10.0f})
    {
        ModuleBench b(create_gtr_amp("44100 1024 amp"));
        load_guitar_lines(b.m,
                          "  tone_on_off 0\n  spkr_on_off 0\n  amp_amp_dB " + std::to_string(db));
        fill_noise(b, 1, 9);
        const std::vector<float> out = render(b, 512);
        for (int i = 0; i < 512; ++i)
            if (db == 0.0f)
                ASSERT_EQ(out[i], b.in[0][i]) << i;
            else
                ASSERT_FLOAT_EQ(out[i], powf(10.0f, db / 20.0f) * b.in[0][i]) << db << " " << i;
    }
}

// The first sample is a tick that builds every stage from the defaults; the speaker's
// high-pass passes nothing at 0 Hz and its low-pass is the resonant design at 6,000 Hz, Q 1.
TEST(GtrAmp, FirstTickBuildsTheSpeakerFromTheDefaults)
{
    ModuleBench b(create_gtr_amp("44100 1024 amp"));
    load_guitar_lines(b.m, "  tone_on_off 0");
    b.process(1);
    t_gtr_amp *x = record(b);
    const float T = tanf(3.1415927f * 100.0f / 44100.0f);
    EXPECT_FLOAT_EQ(x->highpass_b0, 1.0f / (1.0f + T));
    EXPECT_FLOAT_EQ(x->highpass_a1, (T - 1.0f) / (1.0f + T));
    const double w = 2.0 * M_PI * 6000.0 / 44100.0, alpha = sin(w) / 2.0;
    EXPECT_NEAR(x->lowpass.b0, (1.0 - cos(w)) / (2.0 * (1.0 + alpha)), 1e-6);
    EXPECT_NEAR(x->lowpass.a1, -2.0 * cos(w) / (1.0 + alpha), 1e-6);
    EXPECT_NEAR(x->lowpass.a2, (1.0 - alpha) / (1.0 + alpha), 1e-6);
    EXPECT_EQ(x->output_gain, 1.0f);

    std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
    for (int block = 0; block < 20; ++block)
        b.process(512);
    EXPECT_NEAR(b.out[0][511], 0.0f, 1e-4f);
}

// Toggling spkr_on_off clears the speaker's memories at the next tick, not before.
TEST(GtrAmp, TogglingTheSpeakerClearsItsMemoriesAtTheNextTick)
{
    ModuleBench b(create_gtr_amp("44100 1024 amp"));
    t_gtr_amp *x = record(b);
    fill_noise(b, 1, 10);
    b.process(505); // the next tick falls on sample 510
    b.set(AMP_SPKR_ON_OFF, MESSAGE_MIDI_INT, 0.0f);
    b.process(5);
    EXPECT_NE(x->lowpass_w1, 0.0f);
    EXPECT_NE(x->highpass_s, 0.0f);
    b.process(1);
    EXPECT_EQ(x->speaker_used, 0);
    EXPECT_EQ(x->lowpass_w1, 0.0f);
    EXPECT_EQ(x->lowpass_w2, 0.0f);
    EXPECT_EQ(x->highpass_s, 0.0f);


    // Switched back on, it starts from rest whatever its memories held.
    ModuleBench quiet(create_gtr_amp("44100 1024 quiet"));
    t_gtr_amp *q = record(quiet);
    load_guitar_lines(quiet.m, "  spkr_on_off 0");
    quiet.process(20);
    q->highpass_s = q->lowpass_w1 = q->lowpass_w2 = 5.0f;
    quiet.set(AMP_SPKR_ON_OFF, MESSAGE_MIDI_INT, 1.0f);
    quiet.process(q->control.countdown + 1);
    EXPECT_EQ(q->speaker_used, 1);
    EXPECT_EQ(q->highpass_s, 0.0f);
    EXPECT_EQ(q->lowpass_w1, 0.0f);
    EXPECT_EQ(q->lowpass_w2, 0.0f);
}

// A Q change alone rebuilds the speaker's low-pass, ramping it over 400 ticks; the other
// stages keep their coefficients.
TEST(GtrAmp, ChangingOnlyTheSpeakerQRebuildsOnlyItsLowpass)
{
    ModuleBench b(create_gtr_amp("44100 1024 amp"));
    t_gtr_amp *x = record(b);
    b.process(10);
    const float highpass = x->highpass_b0, bass = x->tone.bass_b0, gain = x->output_gain;
    const t_guitar_lowpass before = x->lowpass;
    b.set(AMP_SPKR_HIGH_Q, MESSAGE_VALUE, 4.0f);
    b.process(1);
    EXPECT_NE(x->lowpass.a2, before.a2);
    EXPECT_GT(x->q_used, 1.0f);
    EXPECT_LT(x->q_used, 1.01f);
    for (int left = 3999; left > 0; left -= 500)
        b.process(std::min(left, 500));
    EXPECT_EQ(x->q_used, 4.0f);
    const t_guitar_lowpass after = guitar_lowpass_design(6000.0f, 4.0f, 44100.0f);
    EXPECT_EQ(x->lowpass.b0, after.b0);
    EXPECT_EQ(x->lowpass.a1, after.a1);
    EXPECT_EQ(x->lowpass.a2, after.a2);
    EXPECT_EQ(x->highpass_b0, highpass);
    EXPECT_EQ(x->tone.bass_b0, bass);
    EXPECT_EQ(x->output_gain, gain);
}

// amp_amp_dB by message reaches its gain after 4,000 samples, by a state load at once.
TEST(GtrAmp, MessagesRampOverFourThousandSamplesAndLoadsSnap)
{
    ModuleBench b(create_gtr_amp("44100 1024 amp"));
    t_gtr_amp *x = record(b);
    b.process(10);
    b.set(AMP_AMP_DB, MESSAGE_VALUE, 6.0f);
    for (int left = 3990; left > 0; left -= 500)
        b.process(std::min(left, 500));
    EXPECT_LT(x->output_gain, powf(10.0f, 6.0f / 20.0f));
    EXPECT_GT(x->output_gain, powf(10.0f, 5.9f / 20.0f));
    b.process(10);
    EXPECT_EQ(x->output_gain, powf(10.0f, 6.0f / 20.0f));
    b.process(4);
    load_guitar_lines(b.m, "  amp_amp_dB -6");
    b.process(1);
    EXPECT_EQ(x->output_gain, powf(10.0f, -6.0f / 20.0f));
}

// A reset clears all four filters: silence in gives silence out at once.
TEST(GtrAmp, ResetClearsEveryFilter)
{
    ModuleBench b(create_gtr_amp("44100 1024 amp"));
    fill_noise(b, 1, 11);
    b.process(512);
    b.m->reset(b.m);
    std::fill(b.in[0].begin(), b.in[0].end(), 0.0f);
    EXPECT_EQ(render(b, 64), std::vector<float>(64, 0.0f));
}

// At 12 kHz the speaker's 10,000 Hz corner lies above half the rate: held below it, the
// low-pass stays stable.
TEST(GtrAmp, SpeakerCornerAboveHalfALowRateIsHeldBelowIt)
{
    ModuleBench b(create_gtr_amp("12000 1024 amp"));
    load_guitar_lines(b.m, "  spkr_high_freq 10000\n  spkr_high_Q 8");
    EXPECT_LT(noise_peak(b, 40), 100.0f);
}

TEST(GtrAmp, CreatedByNameInAGraphRendersAndRoundTripsItsState)
{
    expect_chain_type_round_trips("gtr_amp", "", AMP_SPKR_LOW_FREQ, 200.0f, " spkr_low_freq 200\n");
}
