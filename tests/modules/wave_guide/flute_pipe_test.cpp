// The flue pipe model's tables and its excitation, on one organ pipe built from the elements.
#include "tests/modules/wave_guide/flute_pipe_fixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

using flute_fixture::OrganPipe;

namespace
{
// The filters lie in one flat array, one run of velocities per distance table. Velocity index j
// stands for j + 1 m/s, so index 9 is 10 m/s.
const t_jet_filter &entry(const t_flute *f, int table, int velocity)
{
    return f->jet_filters[table * FLUTE_VELOCITY_COUNT + velocity];
}
} // namespace

TEST(FlutePipe, JetFiltersAreTheVoicedBandPassesAndTablesPastTheFirstAreEqual)
{
    OrganPipe p;
    ASSERT_TRUE(p.ok);
    struct
    {
        int table;
        float b0, a1, a2;
    } const cases[] = {
        {1, 5.15008e-05f, -1.9552723f, 0.9571496f},
        {0, 3.82243e-05f, -1.9656048f, 0.9667308f},
    };
    for (const auto &c : cases)
    {
        const t_jet_filter &e = entry(p.f, c.table, 9); // Vj = 10 m/s
        // b0 is near 5e-5, so its tolerance is relative; a1 and a2 are near 1 and 2, where 3e-7 is
        // only a few float steps.
        EXPECT_NEAR(e.b0, c.b0, 1e-5 * c.b0) << c.table;
        EXPECT_NEAR(e.a1, c.a1, 3e-7) << c.table;
        EXPECT_NEAR(e.a2, c.a2, 3e-7) << c.table;
    }
    // A table's entries are contiguous, so one comparison from velocity 0 covers all of its
    // velocities.
    for (int table = 2; table < FLUTE_DISTANCE_COUNT; ++table)
        EXPECT_EQ(memcmp(&entry(p.f, table, 0), &entry(p.f, 1, 0),
                         sizeof(t_jet_filter) * FLUTE_VELOCITY_COUNT),
                  0)
            << table;
}

TEST(FlutePipe, TanhTableAndJetDelaysFollowTheProfileAndTheDistance)
{
    OrganPipe p;
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.f->tanh_count, 17778);
    EXPECT_NEAR(p.f->tanh_table[0], -1.0f, 1e-6);
    // Entry 8889 is the middle of 17778, where the profile crosses zero; at both ends it has
    // levelled off at -1 and 1.
    EXPECT_NEAR(p.f->tanh_table[8889], 0.0f, 1e-3);
    EXPECT_NEAR(p.f->tanh_table[17777], 1.0f, 1e-6);
    t_flute other = *p.f;
    other.tanh_half_range = 4.0f / 0.4f; // b = 0.4
    int32_t count = 0;
    // The new table belongs to the caller and does not replace the one in the record, hence the
    // free below. The count fits steps of 0.001 over twice the half range: 2 * 10 / 0.001 = 20000.
    float *table = create_tanh_table(&other, &count);
    EXPECT_EQ(count, 20000);
    free(table);

    EXPECT_EQ(p.f->jet_line_length, 992);
    // Delays are truncated: 0.003961 * 44100 / 0.4 = 436.7 gives 436.
    for (auto [w, delay] : {std::pair{0.003331f, 367}, std::pair{0.003961f, 436}})
    {
        other.flue_labium_dist = w;
        flute_derive_distance(&other);
        EXPECT_EQ(other.resting_jet_delay, delay) << w;
        t_flute_control c{};
        // Taken from the entry, 0.005 would give a delay of 551, so the check below can tell which
        // distance was used.
        c.flue_labium_dist = 0.005f; // the entry's own distance does not count
        c.jet_width = 0.01f;
        c.pipe_area = 0.001f;
        update_flute_pipe_coefficients(&other, &c);
        EXPECT_EQ(c.resting_jet_delay, delay) << w;
    }
}

// The radiating end's rounding offset (1e-7) is all that moves the pipe then.
TEST(FlutePipe, ARestingPressureLeavesTheJetStillAndThePipeSilent)
{
    // Negative pressures must act like none at all, however large, rather than drive the jet
    // backwards.
    for (float pressure : {0.0f, -1.0f, -1000.0f})
    {
        OrganPipe p;
        ASSERT_TRUE(p.ok);
        float fastest = 0.0f, loudest = 0.0f;
        // Four blocks make 1024 frames, enough for the 992 - 367 = 625 single-cell steps from the
        // longest delay down to rest.
        for (int block = 0; block < 4; ++block)
            for (float y : p.block(256, 1.0f, pressure,
                                   [&](const t_flute_work &w, int)
                                   { fastest = fmaxf(fastest, w.jet_velocity); }))
                loudest = fmaxf(loudest, fabsf(y));
        EXPECT_LT(fastest, 1e-6f) << pressure;
        EXPECT_LT(p.f->jet_flow, 1e-12f) << pressure;
        EXPECT_LT(loudest, 1e-6f) << pressure;
        // the delay aims at rest from every block's first sample on, whatever the last held
        EXPECT_EQ(p.f->jet_delay, p.f->resting_jet_delay) << pressure;
    }
}

TEST(FlutePipe, AClosedGateKeepsTheJetFilterWhileTheDelayStillFollows)
{
    OrganPipe p(20.0f);
    ASSERT_TRUE(p.ok);
    for (int block = 0; block < 4; ++block)
        p.block(256, 0.0f, 1.0f);
    // With the gate closed the velocity still builds up and shortens the delay, but no filter is
    // chosen: the index stays at -1 and the coefficients at zero.
    EXPECT_GT(p.f->reference_velocity, 2.0f);
    EXPECT_EQ(p.f->filter_index, -1);
    EXPECT_EQ(p.f->jet_b0, 0.0f);
    EXPECT_EQ(p.f->jet_a1, 0.0f);
    EXPECT_LT(p.f->jet_delay, 200);

    p.block(64, 1.0f, 1.0f);
    // Entry j serves velocities from j + 1 up to j + 2 m/s, so 5.7 m/s selects index 4. The
    // comparisons below are exact because the coefficients are copied from the table, not
    // interpolated.
    const int j = (int)floorf(p.f->reference_velocity - 1.0f);
    EXPECT_EQ(p.f->filter_index, j);
    EXPECT_EQ(p.f->jet_b0, entry(p.f, 23, j).b0); // W = 0.003331 uses table 23
    EXPECT_EQ(p.f->jet_a1, entry(p.f, 23, j).a1);
}

TEST(FlutePipe, TheJetDelayMovesOneCellAtATimeAndLengthensOnlyAtABlockStart)
{
    OrganPipe p(20.0f);
    ASSERT_TRUE(p.ok);
    // The previous delay is kept across blocks, so a block's first frame is measured against the
    // last frame of the block before it, the one place where growth is allowed.
    int shortened = 0, lengthened = 0, previous = p.f->jet_delay;
    bool steps_ok = true;
    for (int block = 0; block < 40; ++block)
        p.block(128, 1.0f, block < 20 ? 1.0f : 0.05f,
                [&](const t_flute_work &w, int frame)
                {
                    const int d = w.jet_delay - previous;
                    steps_ok = steps_ok && d >= -1 && d <= (frame == 0 ? 1 : 0);
                    shortened += d < 0;
                    lengthened += d > 0;
                    previous = w.jet_delay;
                });
    EXPECT_TRUE(steps_ok);
    // Without these two counts a delay that never moved would also pass the step check.
    EXPECT_GT(shortened, 0);
    EXPECT_GT(lengthened, 0);
}

TEST(FlutePipe, TurbulenceIsSilentWithoutNoiseOrWithoutJet)
{
    struct
    {
        const char *name;
        bool mute_noise;
        float pressure;
    } const cases[] = {{"noise_ampli 0", true, 1.0f}, {"jet at rest", false, 0.0f}};
    for (const auto &c : cases)
    {
        OrganPipe p(20.0f);
        ASSERT_TRUE(p.ok);
        // The message accepts 0 and mutes the noise, whereas the state text ignores a zero
        // noise_ampli. It is sent before the first block, so no earlier noise lingers in the
        // filter's memory.
        if (c.mute_noise)
            p.bench.set(2, MESSAGE_MIDI_INT, 0.0f);
        bool silent = true;
        for (int block = 0; block < 8; ++block)
            p.block(128, 1.0f, c.pressure,
                    [&](const t_flute_work &w, int)
                    { silent = silent && fabsf(w.noise_y1) < 1e-12f; });
        EXPECT_TRUE(silent) << c.name;
    }
    OrganPipe p(20.0f); // the control case: a blown jet with the default noise
    bool heard = false;
    for (int block = 0; block < 8; ++block)
        p.block(128, 1.0f, 1.0f,
                [&](const t_flute_work &w, int) { heard = heard || w.noise_y1 != 0.0f; });
    EXPECT_TRUE(heard);
}

TEST(FlutePipe, ABlownPipeSoundsAndStaysFinite)
{
    for (float gain : {5.0f, 1613.0f})
    {
        OrganPipe p(gain);
        ASSERT_TRUE(p.ok);
        bool finite = true;
        float peak = 0.0f;
        for (int block = 0; block < 100; ++block)
            for (float y : p.block(512, 1.0f, 1.0f))
            {
                // The finite check has to be separate, because fmaxf drops a NaN operand and the
                // peak alone would hide it.
                finite = finite && isfinite(y);
                peak = fmaxf(peak, fabsf(y));
            }
        EXPECT_TRUE(finite) << gain;
        EXPECT_GT(peak, 0.0f) << gain;
    }
}

// Velocities from 101 m/s, distances outside 0.001 to 0.009 m and labium offsets of 2h and more
// would index past the tables' ends: each index is held at its table's nearest entry.
TEST(FlutePipe, TableIndicesStayInsideTheirTablesForOutOfRangeInputs)
{
    {
        // The high gain pushes the velocity far past the last table entry, so the index must stop
        // at FLUTE_VELOCITY_COUNT - 1 instead of following it to about 399.
        OrganPipe p(1e5f); // Vr settles near 400 m/s
        for (int block = 0; block < 8; ++block)
            p.block(128, 1.0f, 1.0f);
        EXPECT_GT(p.f->reference_velocity, 101.0f);
        EXPECT_EQ(p.f->filter_index, FLUTE_VELOCITY_COUNT - 1);
        EXPECT_EQ(p.f->jet_b0, entry(p.f, 23, FLUTE_VELOCITY_COUNT - 1).b0);
    }
    for (auto [w, table] : {std::pair{0.02f, FLUTE_DISTANCE_COUNT - 1}, std::pair{0.0002f, 0}})
    {
        OrganPipe p(20.0f);
        // Writing the field directly bypasses the 0.001 to 0.009 m limits that messages and state
        // text apply, so the excitation has to hold the table index itself.
        p.f->flue_labium_dist = w;
        p.block(256, 1.0f, 1.0f);
        // This must stop the test on failure: an index still at -1 would make the lookups below
        // read the wrong entry, or one before the array.
        ASSERT_GE(p.f->filter_index, 0) << w;
        EXPECT_EQ(p.f->jet_b0, entry(p.f, table, p.f->filter_index).b0) << w;
        EXPECT_EQ(p.f->jet_a2, entry(p.f, table, p.f->filter_index).a2) << w;
    }
    // Far below the jet the profile is -1 (no flow enters), far above it +1 (all of it).
    for (auto [offset, share] : {std::pair{0.02f, 0.0f}, std::pair{-0.02f, 2.0f}})
    {
        OrganPipe p(20.0f);
        p.f->labium_position = offset;
        bool held = true;
        p.block(64, 1.0f, 1.0f,
                [&](const t_flute_work &w, int)
                {
                    const float s = w.jet_flux_factor * w.jet_velocity;
                    // The tolerance scales with the flow, and the small constant keeps it above
                    // zero while the jet has hardly started.
                    held = held && fabsf(w.jet_flow - share * s) <= 1e-6f * s + 1e-12f;
                });
        EXPECT_TRUE(held) << offset;
    }
}
