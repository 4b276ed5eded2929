// Both stereo resonator bodies render a block exactly as they render its samples one call at a
// time: the samples that only count down, run two, four or eight at once, give the same sums,
// driven or ringing freely, with the pick-ups together or apart.
#include "modules/modal/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
// Strikes, a damper that falls and lifts, a pitch that glides, a listening point that moves, and
// a stretch where the force is zero between the strikes.
std::vector<std::vector<float>> inputs(int count, int n)
{
    std::vector<std::vector<float>> in((size_t)count, std::vector<float>((size_t)n, 0.0f));
    for (int i = 0; i < n; ++i)
    {
        in[0][(size_t)i] = i > 700 && i < 900 ? 0.0f : 1.0f; // damper
        const bool ringing = i >= 1100 && i < 1600;
        in[1][(size_t)i] =
            i % 333 == 5 ? 1.0f : (ringing ? 0.0f : 0.001f * sinf(0.01f * i)); // force
        in[2][(size_t)i] = 0.0001f * (float)i;                                 // pitch glide
        in[5][(size_t)i] = i % 333 >= 5 && i % 333 < 40 ? 1.0f : 0.0f;         // gate
    }
    return in;
}

void expect_same_rendering(t_module *(*create)(const char *), int type, int mode_count_selector)
{
    ModuleBench block(create("44100 1024 0 a")), one(create("44100 1024 0 b"));
    for (ModuleBench *b : {&block, &one})
    {
        b->set(60, MESSAGE_MIDI_INT, (float)type);
        b->set(45, MESSAGE_MIDI_INT, (float)mode_count_selector);
        b->set(40, MESSAGE_MIDI_INT, 1.0f);
        b->set(3, MESSAGE_MIDI_INT, 127.0f);
    }
    const int n = 2048;
    const std::vector<std::vector<float>> in = inputs(block.m->num_inputs, n);
    std::vector<float> a, b;
    for (int from = 0; from < n; from += 512)
    {
        if (from == 1024)
            for (ModuleBench *r : {&block, &one})
                r->set(32, MESSAGE_MIDI_INT, 20.0f); // the right point glides
        for (size_t k = 0; k < in.size(); ++k)
            std::copy(in[k].begin() + from, in[k].begin() + from + 512, block.in[k].begin());
        block.process(512);
        for (int i = 0; i < 512; ++i)
            for (int s = 0; s < 2; ++s)
                a.push_back(block.out[(size_t)s][(size_t)i]);
        for (int i = from; i < from + 512; ++i)
        {
            for (size_t k = 0; k < in.size(); ++k)
                one.in[k][0] = in[k][(size_t)i];
            one.process(1);
            b.push_back(one.out[0][0]);
            b.push_back(one.out[1][0]);
        }
    }
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "type " << type << " sample " << i / 2;
    float peak = 0.0f;
    for (float v : a)
        peak = fmaxf(peak, fabsf(v));
    EXPECT_GT(peak, 1e-3f) << type;
}
} // namespace

TEST(VdBodyBlocks, ABlockRendersAsItsSamplesOneByOne)
{
    const int cases[][2] = {{0, 2}, {5, 3}, {8, 2}}; // type, mode count selector
    for (const auto &c : cases)
    {
        expect_same_rendering(create_vd_resonator, c[0], c[1]);
        expect_same_rendering(create_vd_reso_col, c[0], c[1]);
    }
}
