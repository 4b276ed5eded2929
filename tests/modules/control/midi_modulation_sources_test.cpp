// The MIDI modulation sources: the one-sample pitch wheel, the velocity adapter, the step
// signals of bend, wheel and pressure, and the pitch wheel handler's crossfade.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/HarvaneMidiModulationSource.h"
#include "modules/control/Kestrovin2VelocityAdapter.h"
#include "modules/control/OneSamplePitchWheelSource.h"
#include "modules/control/TindelVoskPitchWheelHandler.h"
#include "tests/modules/control/control_bench.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <vector>

// Builds each module from a creation text, feeds it events or constant signals, and compares
// output samples at exact positions. The event-driven modules run in MidiRig, whose at() counts
// samples from the first render, so after one block of 64 the next block starts at index 64. The
// signal-driven ones run in ModuleBench, where inputs are filled before each process call and
// outputs read after it. Values planted directly in an output buffer show which samples a module
// leaves alone.
TEST(OneSamplePitchWheelSource, WritesTheBendIntoTheFirstSampleOnly)
{
    MidiRig r(create_standard_module<OneSamplePitchWheelSource>("48000 512 wheel"));
    ASSERT_NE(r.dut, nullptr);
    ASSERT_NE(r.dut->process_idle, nullptr);
    r.set(1, 2.0f);
    float *out = module_output(r.dut, 1);
    // A marker: a module that filled the whole block would overwrite it.
    out[1] = -5.0f;
    // The wheel's top value, 16383, must scale to exactly 1, so a range of 2 gives 2/12 and not
    // 2/12 times 8191/8192.
    r.play(1, 0, 0xE3, 0x7F, 0x7F);
    r.render(64);
    EXPECT_FLOAT_EQ(r.at(1, 0), 2.0f / 12.0f);
    EXPECT_EQ(out[1], -5.0f); // the other samples are not written
    r.play(1, 10, 0xE0, 0x00, 0x00);
    r.render(64);
    EXPECT_FLOAT_EQ(r.at(1, 64), 2.0f / 12.0f); // a later bend shows at the next block
    r.render(64, true);                         // idle, too
    EXPECT_EQ(r.at(1, 128), -2.0f / 12.0f);
    r.dut->reset(r.dut);
    r.render(64);
    EXPECT_EQ(r.at(1, 192), 0.0f);
}

TEST(HarvaneMidiModulationSource, StepSignalsChangeAtTheEventTimes)
{
    MidiRig r(create_standard_module<HarvaneMidiModulationSource>("48000 512 source"));
    ASSERT_NE(r.dut, nullptr);
    r.play(1, 0, 0xE0, 0x00, 0x40); // the centre equals the start: skipped
    r.play(1, 10, 0xB0, 1, 127);
    // Channel pressure carries its value in the first data byte, so 64 gives 64/127 on output 3.
    r.play(1, 20, 0xD5, 64, 0);
    r.play(1, 30, 0xB0, 7, 100); // another controller: ignored
    r.play(1, 40, 0xE0, 0x7F, 0x7F);
    r.render(64);
    for (int i : {0, 9})
        EXPECT_EQ(r.at(2, i), 0.0f) << i;
    EXPECT_EQ(r.at(2, 10), 1.0f);
    EXPECT_EQ(r.at(3, 19), 0.0f);
    EXPECT_FLOAT_EQ(r.at(3, 20), 64.0f / 127.0f);
    EXPECT_EQ(r.at(1, 39), 0.0f);
    EXPECT_EQ(r.at(1, 40), 1.0f);

    // The next block rewrites output 2 once (it changed mid-block), then leaves it alone.
    float *wheel = module_output(r.dut, 2);
    r.render(64);
    EXPECT_EQ(r.at(2, 64), 1.0f);
    wheel[5] = -3.0f;
    r.render(64);
    EXPECT_EQ(wheel[5], -3.0f);
    // A change at time 0 makes the module write the block again from its start, which clears the
    // marker left in sample 5.
    r.play(1, 0, 0xB2, 1, 0);
    r.render(64);
    EXPECT_EQ(r.at(2, 192), 0.0f);
    EXPECT_EQ(wheel[5], 0.0f);
}

TEST(Kestrovin2VelocityAdapter, MapsZeroToOneOntoMinusOneToOne)
{
    ModuleBench b(create_standard_module<Kestrovin2VelocityAdapter>("48000 512 adapter"));
    ASSERT_NE(b.m, nullptr);
    EXPECT_EQ(b.m->params == nullptr || b.m->params->count == 0, true);
    // The mapping is 2x - 1, so 0.25 becomes -0.5.
    b.input(1, {0.0f, 0.25f, 1.0f});
    b.process(3);
    EXPECT_EQ(std::vector<float>(b.out[0].begin(), b.out[0].begin() + 3),
              (std::vector<float>{-1.0f, -0.5f, 1.0f}));
}

TEST(TindelVoskPitchWheelHandler, SplitsTheBendAndCrossfadesOverAHundredMilliseconds)
{
    ModuleBench b(create_standard_module<TindelVoskPitchWheelHandler>("48000 512 wheel"));
    ASSERT_NE(b.m, nullptr);
    std::vector<float> down, up, gainDown, gainUp;
    // Appends every block to the vectors, so indices run on across calls until a vector is
    // cleared.
    auto run = [&](int n, float note, float bend)
    {
        for (int done = 0; done < n; done += 512)
        {
            const int count = std::min(512, n - done);
            std::fill(b.in[0].begin(), b.in[0].end(), note);
            std::fill(b.in[1].begin(), b.in[1].end(), bend);
            b.process(count);
            down.insert(down.end(), b.out[0].begin(), b.out[0].begin() + count);
            up.insert(up.end(), b.out[1].begin(), b.out[1].begin() + count);
            gainDown.insert(gainDown.end(), b.out[2].begin(), b.out[2].begin() + count);
            gainUp.insert(gainUp.end(), b.out[3].begin(), b.out[3].begin() + count);
        }
    };
    // A downward bend is added to the note, 0.3 - 0.5 = -0.2, and the up output stays at 0.
    run(512, 0.3f, -0.5f);
    EXPECT_FLOAT_EQ(down[0], -0.2f);
    EXPECT_EQ(up[0], 0.0f);
    EXPECT_EQ(gainDown[511], 1.0f);
    // The upward bend starts at index 512. At 48000 Hz the fade takes 4800 samples, so both gains
    // pass 0.5 after 2400, and 5000 samples cover the whole fade.
    run(5000, 0.3f, 0.5f);
    EXPECT_FLOAT_EQ(down[512], 0.3f);
    EXPECT_FLOAT_EQ(up[512], 0.5f);
    EXPECT_EQ(gainDown[512], 1.0f);
    EXPECT_NEAR(gainDown[512 + 2400], 0.5f, 1e-3f);
    EXPECT_NEAR(gainUp[512 + 2400], 0.5f, 1e-3f);
    EXPECT_EQ(gainDown[512 + 4800], 0.0f);
    EXPECT_EQ(gainUp[512 + 4999], 1.0f);

    b.set(2, MESSAGE_VALUE, 4.0f); // snapped by the reset below
    b.m->reset(b.m);
    down.clear();
    up.clear();
    run(16, 0.3f, 0.0f);
    EXPECT_EQ(up[0], 4.0f);
    EXPECT_EQ(down[0], 0.3f);
}
