// multichannel_audio_in over an input source of two host channels, and plain_gain's glide.
#include "modular/FloatBufferAudioInSource.h"
#include "modular/setup_messages.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/MultichannelAudioIn.h"
#include "modules/effects/PlainGain.h"
#include "tests/modular/module_rig.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{
// The input module with outputs 1 to `connected` feeding a sink; the others feed nothing.
struct InputRig
{
    // Must stay declared before `dut`: members initialize in declaration order, and the
    // initializer of `dut` already calls rig.add.
    ModuleRig rig;
    t_module *dut = rig.add(create_standard_module<MultichannelAudioIn>("44100 1024 mi"));
    t_module *sink = nullptr;

    explicit InputRig(int connected)
    {
        sink = rig.probe("sink", connected, 0);
        for (int k = 1; k <= connected; ++k)
            module_connect(dut, k, sink, k);
        rig.assign();
        // Marks 512 samples of all 16 outputs with -7, so a test can tell an output written with
        // silence from one never touched.
        for (int k = 1; k <= 16; ++k)
            std::fill(module_output(dut, k), module_output(dut, k) + 512, -7.0f);
    }
    const float *out(int k) { return module_output(dut, k); }
};
} // namespace

TEST(MultichannelAudioIn, WithoutASourceEveryConnectedOutputIsSilent)
{
    InputRig r(16);
    EXPECT_EQ(r.dut->num_inputs, 0);
    EXPECT_EQ(r.dut->num_outputs, 16);
    EXPECT_EQ(r.dut->accepts_message(r.dut, SETUP_AUDIO_IN), 1);
    EXPECT_EQ(r.dut->accepts_message(r.dut, SETUP_MIDI_IN), 0);
    // Index 63 is the last frame of this block; had the module stopped short, the -7 mark would
    // still be there.
    r.dut->process(r.dut, 64);
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ(r.out(k)[63], 0.0f) << k;
}

TEST(MultichannelAudioIn, TwoHostChannelsFillTwoOutputsThroughTheChunk)
{
    std::vector<float> left(512), right(512);
    for (int i = 0; i < 512; ++i)
    {
        // Each sample holds its own position and the sign names the channel, so a wrong offset or
        // swapped channels show up in the compared values.
        left[(size_t)i] = (float)i;
        right[(size_t)i] = -(float)i;
    }
    const float *channels[2] = {left.data(), right.data()};
    FloatBufferAudioInSource source(channels, 2);
    InputRig r(4); // outputs 5 to 16 feed nothing
    ASSERT_EQ(r.dut->handle_message(r.dut, SETUP_AUDIO_IN, (AudioInSource *)&source), 1);
    // The source is not handed over between the blocks, so the second must carry on where the
    // first ended: its frame 0 is 256.
    for (int block = 0; block < 2; ++block)
    {
        r.dut->process(r.dut, 256);
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ(r.out(1)[i], (float)(256 * block + i)) << block << ' ' << i;
            ASSERT_EQ(r.out(2)[i], -(float)(256 * block + i)) << block << ' ' << i;
            // Outputs 3 and 4 are connected but have no host channel behind them; they must be
            // overwritten with zeros.
            ASSERT_EQ(r.out(3)[i], 0.0f);
            ASSERT_EQ(r.out(4)[i], 0.0f);
        }
        EXPECT_EQ(r.out(5)[0], -7.0f) << "unconnected outputs are left alone";
        EXPECT_EQ(r.out(16)[255], -7.0f);
    }
    // The next render call hands the source over again: the position restarts.
    ASSERT_EQ(r.dut->handle_message(r.dut, SETUP_AUDIO_IN, (AudioInSource *)&source), 1);
    // Both blocks together used up all 512 frames, so 15 at index 15 needs a position back at 0.
    r.dut->process(r.dut, 16);
    EXPECT_EQ(r.out(1)[15], 15.0f);
    // A null source answers 1 and silences the outputs.
    ASSERT_EQ(r.dut->handle_message(r.dut, SETUP_AUDIO_IN, (AudioInSource *)nullptr), 1);
    r.dut->process(r.dut, 16);
    EXPECT_EQ(r.out(1)[15], 0.0f);
}

TEST(PlainGain, PassesExactlyThenFadesLinearlyOver441Frames)
{
    ModuleBench t(create_standard_module<PlainGain>("44100 1024 pg"));
    for (int i = 0; i < 512; ++i)
        t.in[0][(size_t)i] = 0.37f * (float)(i % 7) - 1.1f;
    t.process(512);
    EXPECT_EQ(t.out[0], t.in[0]);

    std::fill(t.in[0].begin(), t.in[0].end(), 1.0f);
    // The glide starts from the old gain: frame n is 1 - n / 441, so frame 147 gives about 0.667,
    // frame 440 about 0.002 and frame 441 exactly 0.
    t.set(PlainGain::gainId, MESSAGE_VALUE, 0.0f);
    t.process(512);
    EXPECT_EQ(t.out[0][0], 1.0f);
    EXPECT_NEAR(t.out[0][147], 1.0f - 147.0f / 441.0f, 1e-5f);
    EXPECT_GT(t.out[0][440], 0.0f);
    EXPECT_EQ(t.out[0][441], 0.0f);

    // The gain already rests at 0; gliding towards an unclamped -2 would give about -0.014 at
    // frame 3.
    t.set(PlainGain::gainId, MESSAGE_VALUE, -2.0f);
    t.process(4);
    EXPECT_EQ(t.out[0][3], 0.0f) << "a negative gain is held at 0";
}

TEST(PlainGain, ALoadedGainAppliesAtOnce)
{
    ModuleBench t(create_standard_module<PlainGain>("44100 1024 pg"));
    std::fill(t.in[0].begin(), t.in[0].end(), 1.0f);
    std::istringstream state("Gain 0.25\n}\n");
    t.m->load_state(t.m, state);
    t.process(4);
    // Frame 0 is the telling one: a glide from 1 would still output 1 here.
    EXPECT_EQ(t.out[0][0], 0.25f);
}
