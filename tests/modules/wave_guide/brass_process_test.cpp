// The brass model playing: notes and velocities from the gate edges, the pressure envelope and
// its control modes, the signal path's limits, the pitch measurement and the tuning run.
#include "tests/modules/wave_guide/brass_fixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <string>
#include <vector>

using brass_fixture::Brass;

namespace
{
// Holds constant inputs: pitch, velocity, gate, vibrato, wheel, breath, bend.
void hold(Brass &b, float pitch, float velocity, float gate, float vibrato = 0.0f,
          float wheel = 0.0f, float breath = 0.0f)
{
    b.input(1, std::vector<float>(512, pitch));
    b.input(2, std::vector<float>(512, velocity));
    b.input(3, std::vector<float>(512, gate));
    b.input(4, std::vector<float>(512, vibrato));
    b.input(5, std::vector<float>(512, wheel));
    b.input(6, std::vector<float>(512, breath));
}

// Frames of silence, so that the next note-on attacks instead of gliding.
void rest(Brass &b)
{
    b.input(3, std::vector<float>(512, 0.0f));
    b.process(32);
}

// The envelope states met over `frames` single-frame blocks, each once per visit.
std::vector<int> states_over(Brass &b, int frames)
{
    std::vector<int> states;
    for (int i = 0; i < frames; ++i)
    {
        b.process(1);
        if (states.empty() || states.back() != b->envelope_state)
            states.push_back(b->envelope_state);
    }
    return states;
}

double level(const Brass &b, int q)
{
    const int o = b->current_note;
    return q * (double)(b->gamma_max[o] - b->gamma_min[o]) * 0.007874015748031496 + b->gamma_min[o];
}

// Sets the measurement so that the next call with t = 1 after t1 = -1 ends a period of
// exactly 1 second (64 frames of 1/64 s) and gives `ratio`.
void crossing_with_ratio(Brass &b, double ratio)
{
    b->note_active = 1;
    b->period = 1.0 / 64.0;
    b->crossing_timer = 63;
    b->crossing_fraction = 0.5;
    b->note_period[b->current_note] = ratio;
    b->peak = 1.0;
    b->transient_done = 1;
    b->evaluate = 1;
    brass_measure_pitch(b.operator->(), 1.0, -1.0);
}
} // namespace

TEST(BrassProcess, GateRiseChoosesTheModelNoteFromThePitch)
{
    struct Case
    {
        float pitch;
        int note;
    };
    const Case cases[] = {{0.0f, 62},  {0.75f, 69}, {-5.0f, 60},
                          {5.75f, 60}, {NAN, 60},   {INFINITY, 60}};
    for (const Case &c : cases)
    {
        Brass b;
        b->note_corresp_table[60] = 62;
        hold(b, c.pitch, 0.5f, 0.0f);
        for (int i = 10; i < 512; ++i)
            b.in[2][i] = 1.0f;
        b.process(16);
        EXPECT_EQ(b->current_note, c.note) << c.pitch;
        EXPECT_EQ(b->note_active, 1) << c.pitch;
    }
}

TEST(BrassProcess, TheKthNoteOnOfABlockReadsTheKthVelocitySample)
{
    Brass b;
    hold(b, 0.0f, 0.5f, 0.0f);
    b.in[1][0] = 0.2f;
    b.in[1][1] = 0.9f;
    for (int i = 100; i < 200; ++i)
        b.in[2][i] = 1.0f;
    b.in[2][300] = 1.0f;
    b.process(150);
    EXPECT_FLOAT_EQ(b->last_velocity, 0.2f) << "a gate at frame 100 reads sample 0";
    Brass two;
    hold(two, 0.0f, 0.5f, 0.0f);
    two.in[1][0] = 0.2f;
    two.in[1][1] = 0.9f;
    for (int i = 100; i < 200; ++i)
        two.in[2][i] = 1.0f;
    for (int i = 300; i < 512; ++i)
        two.in[2][i] = 1.0f;
    two.process(512);
    EXPECT_FLOAT_EQ(two->last_velocity, 0.9f) << "the second reads sample 1";
}

TEST(BrassProcess, EnvelopeAttacksDecaysHoldsAndReleasesByItself)
{
    Brass b;
    b.value(137, 500.0f); // hold for 22050 frames
    b.value(75, 0.5f);    // attack to twice the level
    rest(b);
    hold(b, 0.0f, 0.2f, 1.0f);
    const int q = (int)floor(0.2f * 127.0);
    double peak = 0.0;
    std::vector<int> states;
    for (int i = 0; i < 24000; ++i)
    {
        b.process(1);
        peak = b->gamma > peak ? b->gamma : peak;
        if (states.empty() || states.back() != b->envelope_state)
            states.push_back(b->envelope_state);
        if (b->envelope_state == 89)
        {
            EXPECT_NEAR(b->gamma, level(b, q), 1e-12);
        }
    }
    EXPECT_EQ(states, (std::vector<int>{87, 88, 89, 90}));
    EXPECT_NEAR(peak, 2.0 * level(b, q), 1e-9);
    EXPECT_EQ(b->takeover_state, 104);

    Brass capped; // twice a loud level is beyond the note's upper limit
    capped.value(75, 0.5f);
    rest(capped);
    hold(capped, 0.0f, 0.9f, 1.0f);
    double top = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        capped.process(1);
        top = capped->gamma > top ? capped->gamma : top;
    }
    EXPECT_NEAR(top, 1.1f, 1e-6);

    Brass wheel; // the wheel took the level over: no release by itself
    wheel.value(137, 500.0f);
    hold(wheel, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f);
    wheel.process(10);
    hold(wheel, 0.0f, 0.5f, 1.0f, 0.0f, 0.6f);
    EXPECT_EQ(states_over(wheel, 24000).back(), 89);
}

TEST(BrassProcess, ArticulationGlidesReattacksAndFollowsTheWheel)
{
    Brass legato; // a note-on within 20 frames of the release glides
    hold(legato, 0.0f, 0.5f, 1.0f);
    legato.process(512);
    hold(legato, 0.0f, 0.5f, 0.0f);
    legato.process(5);
    const double before = legato->gamma;
    hold(legato, 0.1f, 0.8f, 1.0f);
    legato.process(1);
    const double h = level(legato, (int)floor(0.8f * 127.0));
    EXPECT_EQ(legato->envelope_state, 87);
    EXPECT_NEAR(legato->gamma - before, (h - before) * legato->legato_rate, 1e-9);

    Brass drop; // eight semitones down while sounding: release, then attack
    hold(drop, 1.0f, 0.5f, 1.0f);
    drop.process(512);
    hold(drop, 1.0f, 0.5f, 0.0f);
    drop.process(2);
    hold(drop, 0.0f, 0.5f, 1.0f);
    drop.process(1);
    EXPECT_EQ(drop->envelope_state, 90);
    EXPECT_EQ(drop->reattack_pending, 1);
    const std::vector<int> after = states_over(drop, 3000);
    EXPECT_EQ(after.front(), 90);
    EXPECT_EQ(after[1], 87);

    Brass breath; // breath mode: gamma follows input 6, vibrato does nothing
    breath.value(83, 1.0f);
    hold(breath, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.5f);
    for (int i = 0; i < 10; ++i)
        breath.process(512);
    EXPECT_NEAR(breath->gamma, 0.5 * 1.1f, 1e-4) << "approached at the interpolation rate";
    EXPECT_EQ(breath->gamma_meter_value, breath->gamma);

    Brass wheel; // the wheel acts only once it has reached the note's level
    rest(wheel);
    hold(wheel, 0.0f, 0.8f, 1.0f);
    wheel.process(512);
    const double held = wheel->gamma_target;
    for (float w : {0.3f, 0.4f, 0.5f})
    {
        hold(wheel, 0.0f, 0.8f, 1.0f, 0.0f, w);
        wheel.process(1);
        EXPECT_EQ(wheel->gamma_target, held) << w;
    }
    hold(wheel, 0.0f, 0.8f, 1.0f, 0.0f, 0.9f);
    wheel.process(1);
    EXPECT_EQ(wheel->takeover_state, 103);
    hold(wheel, 0.0f, 0.8f, 1.0f, 0.0f, 0.5f);
    wheel.process(1);
    EXPECT_NEAR(wheel->gamma_target, level(wheel, 63), 1e-12);
}

TEST(BrassProcess, ReleaseAtTheLowestIndexTakesTheFirstEntryWithoutAWalk)
{
    Brass b;
    rest(b);
    hold(b, 0.0f, 0.0f, 1.0f); // velocity 0: the level is the note's lower limit
    b.process(512);
    b->zeta_tuning[60].velocity[0] = 0.3;
    hold(b, 0.0f, 0.0f, 0.0f);
    b.process(1);
    EXPECT_EQ(b->velocity_index, 0);
    EXPECT_EQ(b->tuning_glide[1].target, 0.3);
    EXPECT_TRUE(isfinite(b->tuning_glide[1].increment));
    b.process(512);
    EXPECT_TRUE(isfinite(b->zeta_value));
}

TEST(BrassProcess, ReleaseFarAboveANarrowSpanTakesTheTopIndexRatherThanAnOverflowedOne)
{
    Brass b;
    rest(b);
    hold(b, 0.0f, 1.0f, 1.0f);
    b.process(512);
    ASSERT_GT(b->gamma, 0.1);
    // A span of 1e-9 puts the level some 1e11 indices up: beyond any integer, past the top.
    b->gamma_min[60] = 0.0f;
    b->gamma_max[60] = 1e-9f;
    b->zeta_tuning[60].velocity[126] = 0.3;
    hold(b, 0.0f, 1.0f, 0.0f);
    b.process(1);
    EXPECT_EQ(b->velocity_index, 127);
    EXPECT_EQ(b->tuning_glide[1].target, 0.3);
}

TEST(BrassProcess, SignalPathLimits)
{
    for (double eps : {1e-6, 0.05, 0.5, 1.0})
        EXPECT_NEAR(brass_smooth_ramp(eps, brass_ramp_corner(eps), -4.0), 0.0, 1e-12) << eps;
    EXPECT_NEAR(brass_smooth_ramp(1e-9, brass_ramp_corner(1e-9), 2.0), 2.0, 1e-6);
    Brass b;
    const double *t = b->tanh_table;
    EXPECT_EQ(brass_tanh_lookup(t, 10.5), 1.0);
    EXPECT_EQ(brass_tanh_lookup(t, -12.0), -1.0);
    EXPECT_EQ(brass_tanh_lookup(t, 0.0), 0.0);
    EXPECT_NEAR(brass_tanh_lookup(t, -0.5), tanh(-0.5), 1e-5);

    hold(b, 0.0f, 0.5f, 0.0f);
    b.process(1);
    EXPECT_EQ(b->flow_correction, 0.0) << "no pressure anywhere: q = 0 gives no correction";
    b->zeta_value = 0.0; // closed lips
    b.process(1);
    EXPECT_EQ(b->ak_prev, 0.000001);

    Brass change; // a note change crossfades from the first frame on
    hold(change, 0.0f, 0.5f, 1.0f);
    change.process(1);
    EXPECT_EQ(change->note_fade, change->closing_step);
}

TEST(BrassProcess, PitchMeasurementVerdicts)
{
    struct Case
    {
        double ratio;
        int verdict;
        bool corrected;
    };
    const Case cases[] = {
        {1.0, 123, false},     {1.01, 124, true},      {0.99, 124, true},
        {1.05946, 999, false}, {0.943874, 999, false}, {1.5, 999, false},
        {1.6, 125, false},     {0.7, 999, false},      {0.6, 126, false},
    };
    for (const Case &c : cases)
    {
        Brass b;
        b.value(64, 1.0f);
        b->pitch_verdict = 999; // a verdict left alone stays
        b->first_step = 1;
        const double before = b->u_a_value;
        crossing_with_ratio(b, c.ratio);
        EXPECT_EQ(b->measured_period, 1.0) << c.ratio;
        EXPECT_EQ(b->pitch_ratio, c.ratio) << c.ratio;
        EXPECT_EQ(b->pitch_verdict, c.verdict) << c.ratio;
        EXPECT_EQ(b->u_a_value != before, c.corrected) << c.ratio;
    }

    Brass plain; // without correct_pitch the crossings carry no peak
    plain->note_active = 1;
    for (int i = 0; i < 4000; ++i)
        brass_measure_pitch(plain.operator->(), sin(0.05 * (i + 1)), sin(0.05 * i));
    EXPECT_EQ(plain->crossing_valid, 0);
    EXPECT_EQ(plain->pitch_verdict, 124);
    EXPECT_NEAR(plain->measured_period, 2.0 * M_PI / 0.05 / 44100.0, 1e-7);

    Brass wait; // pitchtrack_wait 20: every 21st crossing is evaluated
    wait.value(64, 1.0f);
    wait->note_active = 1;
    int evaluations = 0;
    for (int i = 0; i < 63 * 64; ++i)
    {
        wait->transient_done = 1;
        brass_measure_pitch(wait.operator->(), sin(0.1 * (i + 1)), sin(0.1 * i));
        if (wait->evaluate == 0 && i > 0 && wait->crossing_count == 0 && wait->crossing_timer == 0)
            ++evaluations;
    }
    EXPECT_EQ(evaluations, (int)(63 * 64 * 0.1 / (2.0 * M_PI)) / 21);
}

TEST(BrassProcess, SecantStepWithoutASlopeStartsAfresh)
{
    Brass b;
    b.value(64, 1.0f);
    b->first_step = 0;
    b->previous_value = 0.5;
    b->u_a_value = 0.25;
    b->frequency_error = 0.0;
    b->previous_error = 1.0 - 1.0 / 1.01; // what the crossing below measures
    crossing_with_ratio(b, 1.01);
    EXPECT_EQ(b->u_a_value, 0.25);
    EXPECT_EQ(b->first_step, 1);
    crossing_with_ratio(b, 1.01);
    EXPECT_NE(b->u_a_value, 0.25) << "then a first step";
}

TEST(BrassProcess, ReportsTheMetersAfterEveryBlock)
{
    Brass b;
    hold(b, 0.0f, 0.5f, 0.0f);
    b.listener.reports.clear();
    b.process(64);
    std::vector<int> ids;
    for (const auto &r : b.listener.reports)
        ids.push_back(r.first);
    EXPECT_EQ(ids, (std::vector<int>{73, 24, 63, 32}));
}

// Far-out inputs can measure a pitch ratio well beyond what pitch_detected shows; the meter keeps
// to its range, so the saved text loads back into a fresh model and saves again the same.
TEST(BrassProcess, MetersDrivenOutOfRangeStillRoundTripTheStateText)
{
    Brass b;
    for (int k = 1; k <= 7; ++k)
        b.input(k, std::vector<float>(512, 100.0f));
    for (int block = 0; block < 20; ++block)
        b.process(512);
    EXPECT_GE(b->pitch_detected.getValue(), 0.9f);
    EXPECT_LE(b->pitch_detected.getValue(), 1.1f);
    const std::string text = saved_text(b.m);
    Brass copy;
    load_text(copy.m, text);
    EXPECT_EQ(saved_text(copy.m), text);
}

TEST(BrassProcess, TuningRunWalksItsStates)
{
    Brass b;
    b.value(72, 1.0f);
    hold(b, 0.0f, 0.5f, 1.0f);
    b.process(1);
    EXPECT_EQ(b->tuning_state, 114);
    EXPECT_EQ(b->tuned_ptr, &b->u_a_value);
    std::vector<int> states = {b->tuning_state};
    auto step = [&](int verdict, int valid)
    {
        b->pitch_verdict = verdict;
        b->crossing_valid = valid;
        brass_tuning_frame_step(b.operator->());
        if (states.back() != b->tuning_state)
            states.push_back(b->tuning_state);
    };
    for (int i = 0; i < 200000 && b->tuning_state == 114; ++i)
        step(123, 1);
    EXPECT_EQ(b->tuned_ptr, &b->zeta_value);
    for (int i = 0; i < 200000 && b->tuning_state == 115; ++i)
        step(123, 1);
    for (int i = 0; i < 20 && b->tuning_state == 116; ++i)
        step(123, 1);
    step(124, 0); // the lips stop: the note's range is stored
    EXPECT_GT(b->gamma_min[60], 0.0f);
    for (int i = 0; i < 200000 && b->tuning_state != 119; ++i)
        step(124, 1);
    for (int i = 0; i < 1000000 && b->tuning_state == 119; ++i)
        step(123, 1);
    for (int i = 0; i < 200000 && b->tuning_state == 120; ++i)
        step(123, 1);
    EXPECT_EQ(states, (std::vector<int>{114, 115, 116, 117, 118, 119, 120, 110}));
    EXPECT_EQ(b->envelope_state, 90);
    for (double z : b->zeta_tuning[60].velocity)
        EXPECT_TRUE(isfinite(z));
}

TEST(BrassProcess, RandomPlayingStaysFiniteAndTheLinesWithinTheirPeak)
{
    // The register answer is skipped on the strength of line_peak: no value in the pressure and
    // flow lines may exceed it, through clears, instrument resets and values that are not finite.
    for (const char *text : {"44100 512 b", "48000 512 b"})
    {
        Brass b(text);
        b.value(53, 0.0f);
        b.trigger(2);
        b.value(64, 1.0f);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> wide(-2.0f, 2.0f);
        const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f};
        bool finite = true, within = true;
        double highest = 0.0;
        for (int block = 0; block < 48000 * 10 / 512; ++block)
        {
            if (block % 40 == 0)
                b.value(83, (float)(block / 40 % 2)); // breath mode every other stretch
            if (block % 300 == 299)
                b.trigger(1); // the instrument reset
            for (int k = 0; k < 7; ++k)
                for (int i = 0; i < 512; ++i)
                    b.in[(size_t)k][(size_t)i] =
                        k == 2 ? (float)((block + i / 128) % 3 == 0) : wide(random);
            b.in[(size_t)(block % 7)][(size_t)(block % 512)] = odd[block % 4];
            b.process(512);
            for (int i = 0; i < 512; ++i)
                finite = finite && isfinite(b.out[0][(size_t)i]) && isfinite(b.out[1][(size_t)i]);
            const double *p = b->lines[BRASS_PRESSURE_LINE], *u = b->lines[BRASS_FLOW_LINE];
            for (int j = 0; j < BRASS_LINE_SIZE; ++j)
                within = within && fabs(p[j]) <= b->line_peak && fabs(u[j]) <= b->line_peak;
            highest = b->line_peak > highest ? b->line_peak : highest;
        }
        EXPECT_TRUE(finite) << text;
        EXPECT_TRUE(within) << text;
        EXPECT_GT(highest, 0.0) << text;
    }
}
