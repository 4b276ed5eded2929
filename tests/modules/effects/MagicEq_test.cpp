#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/MagicEq.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
t_module *make_eq()
{
    return create_standard_module<MagicEq>("44100 512 magic");
}
} // namespace

TEST(MagicEq, FlatAtZeroAndOffCopiesExactly)
{
    const std::vector<float> x = noise(4096);
    ModuleBench flat(make_eq());
    ASSERT_NE(flat.m, nullptr);
    EXPECT_STREQ(flat.m->type_name, "magic_eq");
    EXPECT_LT(largest_difference(render_blocks(flat, x), x), 1e-4f);

    ModuleBench off(make_eq());
    load_state(off.m, "dbgain 12");
    off.set(MagicEq::onOffId, MESSAGE_VALUE, 0.0f);
    EXPECT_EQ(render_blocks(off, x), x);
}

// A cut lowers the lows only; a boost raises both ends, the shelves at half their gain at 125
// and 3200 Hz.
TEST(MagicEq, OneGainShapesBothShelves)
{
    struct Case
    {
        const char *lines;
        double frequency, db, tolerance;
    } cases[] = {
        {"dbgain -12", 0.0, -12.0, 0.02},        {"dbgain -12", 125.0, -6.0, 0.1},
        {"dbgain -12", 22050.0, 0.0, 0.02},      {"dbgain -12", 8000.0, 0.0, 0.05},
        {"dbgain 12", 0.0, 12.0, 0.02},          {"dbgain 12", 22050.0, 12.0, 0.02},
        {"dbgain 12", 125.0, 6.0, 0.1},          {"dbgain 12", 3200.0, 6.0, 0.1},
        {"dbgain 12\norder 0", 0.0, 12.0, 0.02}, {"dbgain 12\norder 0", 22050.0, 12.0, 0.02},
        {"dbgain -6\norder 0", 0.0, -6.0, 0.02}, {"dbgain -6\norder 0", 22050.0, 0.0, 0.02},
    };
    for (const Case &c : cases)
    {
        ModuleBench b(make_eq());
        load_state(b.m, c.lines);
        EXPECT_NEAR(gain_db(b, c.frequency, 44100.0), c.db, c.tolerance)
            << c.lines << " at " << c.frequency;
    }
}

// The design waits for the next block, and the last change before it decides: a gain message
// glides over 30 samples, an order message settles with the history cleared.
TEST(MagicEq, TheLastChangeBeforeABlockDecidesWhetherItsDesignGlides)
{
    struct Case
    {
        std::vector<std::pair<int, float>> messages;
        const char *settledLines;
        bool glides;
    } cases[] = {
        {{{MagicEq::dbGainId, 12.0f}}, "dbgain 12", true},
        {{{MagicEq::orderId, 0.0f}}, "dbgain 6\norder 0", false},
        {{{MagicEq::orderId, 0.0f}, {MagicEq::dbGainId, 12.0f}}, "dbgain 12\norder 0", true},
        {{{MagicEq::dbGainId, 12.0f}, {MagicEq::orderId, 0.0f}}, "dbgain 12\norder 0", false},
    };
    for (const Case &c : cases)
    {
        ModuleBench settled(make_eq());
        load_state(settled.m, c.settledLines);
        const std::vector<float> reference = render_blocks(settled, impulse_at(0, 512));
        // A glide lands on the new design at frame 30; a settled design answers from frame 0,
        // whatever the input before it.
        const std::vector<size_t> starts =
            c.glides ? std::vector<size_t>{29, 30} : std::vector<size_t>{0};
        for (size_t at : starts)
        {
            ModuleBench b(make_eq());
            load_state(b.m, "dbgain 6");
            render_blocks(b, c.glides ? std::vector<float>(512, 0.0f) : noise(512));
            for (const auto &message : c.messages)
                b.set(message.first, MESSAGE_VALUE, message.second);
            const std::vector<float> y = render_blocks(b, impulse_at(at, at + 512));
            const float d =
                largest_difference(std::vector<float>(y.begin() + (long)at, y.end()), reference);
            if (at == 29)
                EXPECT_GT(d, 1e-6f) << c.settledLines;
            else
                EXPECT_LT(d, 1e-9f) << c.settledLines << " from " << at;
        }
    }
}

// Below 6.4 kHz the high shelf's fixed 3200 Hz reaches or passes half the rate; the shelves'
// angles are held inside it, so the output stays finite.
TEST(MagicEq, ShelvesAtLowRatesStayFinite)
{
    const std::vector<float> x = noise(8000);
    for (int rate : {2000, 6000, 6400})
        for (const char *lines : {"dbgain 12", "dbgain 12\norder 0", "dbgain -12\norder 0"})
        {
            ModuleBench b(
                create_standard_module<MagicEq>((std::to_string(rate) + " 512 magic").c_str()));
            load_state(b.m, lines);
            EXPECT_LT(peak_level(render_blocks(b, x)), 100.0f) << rate << ' ' << lines;
        }
}

TEST(MagicEq, StateValuesThatAreNoFiniteNumberLeaveTheirParameter)
{
    ModuleBench b(make_eq());
    load_state(b.m, "dbgain -5\norder 0");
    load_state(b.m, "dbgain inf\norder nan");
    EXPECT_EQ(plain_value(b.m, MagicEq::dbGainId), -5.0f);
    EXPECT_EQ(plain_value(b.m, MagicEq::orderId), 0.0f);
}
