/*
 * Drives organ_select_row and organ_update_crossfades on a resonator built by hand, with four
 * junctions and lists of them in place of an organ. A selection compares the new row's junctions
 * with the active ones, notes what closes and what opens, and arms the fade. The fade then moves
 * areas, gains and coefficients by one step per period. The fixture plays the owner's part: a row
 * has to be selected first, then sample() is called once per sample and decides when an update is
 * due.
 */
#include "modules/wave_guide/wave_guide_elements.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Four fully open chimney junctions and rows of closed holes given by junction numbers.
struct Rows
{
    // The lists hold addresses of these elements, and r points into rows, so a fixture must stay
    // where it was built; a copy would still point at the old one.
    t_node holes[4]{};
    std::vector<std::vector<t_node *>> lists;
    std::vector<t_resonator_row> rows;
    t_resonator r{};

    explicit Rows(std::vector<std::vector<int>> fingerings)
    {
        for (t_node &h : holes)
        {
            h.mode = 2;
            h.area_full = h.area_open = 3.0e-5f;
            h.gain_open = 1.0f;
            // This is 20000, so a fully closed hole should end with coef_closed = 3.0e-5 * 20000 =
            // 0.6.
            h.k = 2.0f / 1.0e-4f;
            h.a_full = h.coef_a = -0.5f;
            h.b_full = h.coef_b = 0.25f;
        }
        for (const auto &f : fingerings)
        {
            std::vector<t_node *> l;
            for (int i : f)
                l.push_back(&holes[i]);
            lists.push_back(l);
        }
        for (size_t i = 0; i < lists.size(); ++i)
        {
            t_resonator_row row{};
            // Rows count from 1, so row n is rows[n - 1]; 0 can then mean no row.
            row.index = (int32_t)i + 1;
            row.junction_count = (int32_t)lists[i].size();
            row.junctions = lists[i].empty() ? nullptr : lists[i].data();
            rows.push_back(row);
        }
        // Taken only after the last push_back, because a growing vector moves its elements and
        // would leave r.rows dangling.
        r.rows = rows.data();
        r.row_count = (int32_t)rows.size();
        r.fade_period = 4;
        // The step is 1/128: a hole needs 128 updates to close, which at one update per 4 samples
        // puts the last at sample 508.
        r.fade_rate = 0.0078125f;
    }
    // The owners' per-sample check; returns whether an update ran.
    bool sample()
    {
        if (!r.fading)
            return false;
        // A selection leaves the counter at the period, so the first call updates at once.
        // Restarting at 1 rather than 0 keeps the spacing at 4: updates fall on samples 0, 4, 8.
        if (r.fade_counter == r.fade_period)
        {
            organ_update_crossfades(&r);
            r.fade_counter = 1;
            return true;
        }
        ++r.fade_counter;
        return false;
    }
};
} // namespace

TEST(ResonatorRows, SelectionListsWhatClosesAndWhatOpens)
{
    struct Case
    {
        const char *what;
        int from, to;
        int closing, opening, fading;
    } cases[] = {
        {"same holes, other row", 1, 2, 0, 0, 0}, {"three closed to none", 1, 3, 0, 3, 1},
        {"none to three closed", 3, 1, 3, 0, 1},  {"one swapped", 1, 4, 1, 1, 1},
        {"none to none", 3, 5, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        // Rows 1 and 2 hold the same holes in separate lists, so equality has to be found by
        // junction and not by list address. Row 4 swaps hole 2 for hole 3, which gives one closing
        // and one opening.
        Rows rows({{0, 1, 2}, {0, 1, 2}, {}, {0, 1, 3}, {}});
        organ_select_row(&rows.r, c.from);
        rows.r.fading = 0; // start the case idle
        organ_select_row(&rows.r, c.to);
        EXPECT_EQ(c.to, rows.r.row) << c.what;
        EXPECT_EQ(rows.rows[c.to - 1].junctions, rows.r.active) << c.what;
        EXPECT_EQ(rows.rows[c.to - 1].junction_count, rows.r.active_count) << c.what;
        EXPECT_EQ(c.closing, rows.r.closing_count) << c.what;
        EXPECT_EQ(c.opening, rows.r.opening_count) << c.what;
        EXPECT_EQ(c.fading, rows.r.fading) << c.what;
        if (c.fading)
        {
            EXPECT_EQ(rows.r.fade_period, rows.r.fade_counter) << c.what;
        }
    }
    // Going from a row with hole 3 closed to an empty row must list exactly that hole as opening.
    Rows rows({{0, 1, 2}, {}, {3}});
    organ_select_row(&rows.r, 3);
    organ_select_row(&rows.r, 2);
    ASSERT_EQ(1, rows.r.opening_count);
    EXPECT_EQ(&rows.holes[3], rows.r.opening[0]);
}

TEST(ResonatorRows, RowOutsideTheRowsIsIgnored)
{
    Rows rows({{0}, {1}});
    organ_select_row(&rows.r, 1);
    // Two rows exist, so 0 and -1 lie below the range and 3 and 129 above it; the row and its
    // active list must both stay.
    for (int bad : {0, -1, 3, 129})
    {
        organ_select_row(&rows.r, bad);
        EXPECT_EQ(1, rows.r.row) << bad;
        EXPECT_EQ(rows.rows[0].junctions, rows.r.active) << bad;
    }
}

TEST(ResonatorRows, FadeUpdatesFirstAtOnceThenEveryPeriodUntilAHoleCloses)
{
    Rows rows({{}, {0, 1}});
    organ_select_row(&rows.r, 1);
    organ_select_row(&rows.r, 2);
    std::vector<int> update_samples;
    // The bound of 1000 samples ends the loop even if the fade never does.
    for (int i = 0; i < 1000 && rows.r.fading; ++i)
        if (rows.sample())
            update_samples.push_back(i);
    ASSERT_GE(update_samples.size(), 3u);
    EXPECT_EQ(0, update_samples[0]);
    EXPECT_EQ(4, update_samples[1]);
    EXPECT_EQ(8, update_samples[2]);
    // 128 steps of 1/128 make the whole way; one more is accepted for float rounding.
    EXPECT_TRUE(update_samples.size() == 128u || update_samples.size() == 129u)
        << update_samples.size();
    EXPECT_EQ(0, rows.r.fading);
    for (int h : {0, 1})
    {
        const t_node &j = rows.holes[h];
        EXPECT_EQ(j.area_full, j.area_closed);
        EXPECT_EQ(0.0f, j.area_open);
        EXPECT_EQ(1.0f, j.gain_closed);
        EXPECT_EQ(0.0f, j.gain_open);
        EXPECT_EQ(0.0f, j.coef_open);
        EXPECT_FLOAT_EQ(j.area_full * j.k, j.coef_closed);
        EXPECT_EQ(0.0f, j.coef_a);
    }
    EXPECT_EQ(3.0e-5f, rows.holes[2].area_open); // never in a list
}

TEST(ResonatorRows, HalfFadedHoleInNeitherNewListStaysHalfOpen)
{
    Rows rows({{}, {0}, {0, 1}});
    organ_select_row(&rows.r, 1);
    organ_select_row(&rows.r, 2);
    // 253 samples hold the updates at 0, 4, up to 252: 64 of 128, so the hole is half closed.
    for (int i = 0; i < 64 * 4 - 3; ++i)
        rows.sample();
    const float half = rows.holes[0].area_open;
    EXPECT_NEAR(rows.holes[0].area_full * 0.5f, half, 1e-9f);
    EXPECT_NEAR(0.5f, rows.holes[0].gain_open, 1e-5f);
    EXPECT_NEAR(-0.25f, rows.holes[0].coef_a, 1e-5f);
    // Hole 0 is in the old and the new row, so it is neither closing nor opening and no later
    // update touches it.
    organ_select_row(&rows.r, 3);
    ASSERT_EQ(1, rows.r.closing_count);
    EXPECT_EQ(&rows.holes[1], rows.r.closing[0]);
    for (int i = 0; i < 2000; ++i)
        rows.sample();
    EXPECT_EQ(half, rows.holes[0].area_open);
    EXPECT_EQ(0.0f, rows.holes[1].area_open);
}

TEST(ResonatorRows, OneFinishedHoleEndsTheFadeForAll)
{
    Rows rows({{}, {0}, {0, 1}});
    organ_select_row(&rows.r, 1);
    organ_select_row(&rows.r, 2);
    for (int i = 0; i < 64 * 4 - 3; ++i)
        rows.sample();            // hole 0 half closed
    organ_select_row(&rows.r, 1); // hole 0 opens again from half-way
    // The closing list is replaced by hand to pair a hole 64 steps from its end with one that
    // needs 128.
    rows.r.closing[0] = &rows.holes[1];
    rows.r.closing_count = 1; // and hole 1 closes from fully open
    int updates = 0;
    for (int i = 0; i < 2000 && rows.r.fading; ++i)
        updates += rows.sample() ? 1 : 0;
    // Hole 0 arrives after about 64 updates and stops the fade, which leaves hole 1 part way with
    // both its areas above zero.
    EXPECT_LE(updates, 65);
    EXPECT_EQ(rows.holes[0].area_full, rows.holes[0].area_open);
    EXPECT_GT(rows.holes[1].area_open, 0.0f);
    EXPECT_GT(rows.holes[1].area_closed, 0.0f);
}
