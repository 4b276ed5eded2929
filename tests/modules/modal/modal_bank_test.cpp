// The mode bank's block render against its sample-by-sample step: the same sums and the same
// states, bit for bit, for any number of modes and any split of a block into stretches, and the
// scaled render the same sums times the scale.
#include "modules/modal/modal_bank.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>
#include <vector>

namespace
{
// Comparing bit patterns is stricter than ==, which takes 0.0 and -0.0 as equal. memcpy reads the
// pattern without breaking the aliasing rules.
uint32_t bits(float v)
{
    uint32_t u = 0;
    memcpy(&u, &v, sizeof u);
    return u;
}

// Owns the arrays that `bank` points into. A copied Bank would have a `bank` still pointing at the
// original's vectors, so each one is built in place and not copied.
struct Bank
{
    std::vector<float> gain, a1, a2, y1, y2;
    t_modal_bank bank{};

    // Ringing two-pole modes with poles just inside the unit circle, started from rest.
    explicit Bank(int count) : gain(count), a1(count), a2(count), y1(count), y2(count)
    {
        for (int j = 0; j < count; ++j)
        {
            // For 50 modes w runs from 0.01 to 2.46 radians per sample, below pi, and r falls from
            // 0.9999 to 0.9852, so each mode rings and dies away.
            const float w = 0.01f + 0.05f * (float)j, r = 0.9999f - 0.0003f * (float)j;
            // Mixed sizes and signs let the rounding of the sum depend on the order of addition,
            // which the bit comparison then shows.
            gain[j] = 0.001f * (float)(j % 7 + 1) * (j % 2 == 0 ? 1.0f : -1.0f);
            a1[j] = -2.0f * r * cosf(w);
            a2[j] = r * r;
        }
        bank.active_count = bank.mode_count = count;
        bank.in_gain = gain.data();
        bank.a1 = a1.data();
        bank.a2 = a2.data();
        bank.y1 = y1.data();
        bank.y2 = y2.data();
    }
};
} // namespace

TEST(ModalBank, TheBlockRenderGivesTheSampleBySampleSumsExactly)
{
    std::vector<float> drive(512);
    unsigned seed = 99u;
    for (float &v : drive)
    {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits of the seed fit a float exactly; dividing by 2^23 gives 0 to just
        // under 2, so the drive lies in [-1, 1). The fixed seed makes each run the same.
        v = (float)(seed >> 8) / 8388608.0f - 1.0f;
    }
    drive[3] = 0.0f;
    drive[4] = -0.0f;
    // Each split adds up to 512. The zero lengths check that an empty stretch neither writes a
    // sample nor moves a state.
    const std::vector<std::vector<int>> splits = {
        {512}, {1, 2, 3, 4, 5, 6, 7, 484}, {0, 255, 0, 257}, {17, 100, 395}};
    for (int count : {1, 3, 4, 5, 11, 12, 16, 17, 20, 21, 25, 33, 48, 50})
        for (const std::vector<int> &split : splits)
        {
            const float scale = 0.37f;
            Bank step(count), block(count), scaled(count);
            // A sample that the render skipped would keep the -7, and one added to instead of
            // overwritten would be off by it.
            std::vector<float> expected(512), sums(512, -7.0f), scaled_sums(512, -7.0f);
            for (int round = 0; round < 3; ++round) // the states carry from block to block
            {
                for (int k = 0; k < 512; ++k)
                    expected[k] = modal_bank_step(&step.bank, drive[k]);
                int from = 0;
                for (int length : split)
                {
                    // Both ends are positions in the whole block, for the drive and the sums
                    // alike, and the end is not included.
                    modal_bank_render(&block.bank, drive.data(), sums.data(), from, from + length);
                    modal_bank_render_scaled(&scaled.bank, drive.data(), scaled_sums.data(), from,
                                             from + length, scale);
                    from += length;
                }
                for (int k = 0; k < 512; ++k)
                {
                    ASSERT_EQ(bits(sums[k]), bits(expected[k]))
                        << count << " modes, sample " << k << ", round " << round;
                    // The scale has to be applied to the finished sum: multiplying each gain by
                    // 0.37 would round differently.
                    ASSERT_EQ(bits(scaled_sums[k]), bits(expected[k] * scale))
                        << count << " modes scaled, sample " << k << ", round " << round;
                }
                for (int j = 0; j < count; ++j)
                {
                    ASSERT_EQ(bits(block.y1[j]), bits(step.y1[j])) << count << " modes, mode " << j;
                    ASSERT_EQ(bits(block.y2[j]), bits(step.y2[j])) << count << " modes, mode " << j;
                    // The scaled bank's states must equal those of the unscaled step, so the scale
                    // reaches the output only.
                    ASSERT_EQ(bits(scaled.y1[j]), bits(step.y1[j]))
                        << count << " scaled, mode " << j;
                    ASSERT_EQ(bits(scaled.y2[j]), bits(step.y2[j]))
                        << count << " scaled, mode " << j;
                }
            }
        }
}

// Modes the bank does not render keep their states.
TEST(ModalBank, TheBlockRenderLeavesTheModesAboveTheActiveOnesAlone)
{
    Bank b(20);
    for (int j = 0; j < 20; ++j)
        b.y1[j] = b.y2[j] = 0.5f;
    b.bank.active_count = 13;
    std::vector<float> drive(64, 0.25f), sums(64);
    modal_bank_render(&b.bank, drive.data(), sums.data(), 0, 64);
    for (int j = 13; j < 20; ++j)
    {
        EXPECT_EQ(b.y1[j], 0.5f) << j;
        EXPECT_EQ(b.y2[j], 0.5f) << j;
    }
    // The last active mode must have moved, otherwise a render that did nothing would pass.
    EXPECT_NE(b.y1[12], 0.5f);
}
