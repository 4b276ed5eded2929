// The compressor stage driven directly: the knee, the gain law, the meter segments and the dB
// posts of a silent input.
#include "modules/effects/qel_compressor_stage.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <vector>

namespace
{

struct StageRig
{
    t_module *owner = (t_module *)calloc(1, sizeof(t_module));
    t_qel_compressor_stage *stage = new t_qel_compressor_stage();
    RecordingListener listener;

    StageRig()
    {
        module_init(owner, 0, 0);
        attach_listener(owner, &listener);
        qel_compressor_stage_init(stage, owner, 44100.0f, 200, 299, "comp_");
    }
    ~StageRig()
    {
        delete stage;
        module_free(owner);
    }
    StageRig(const StageRig &) = delete;
    StageRig &operator=(const StageRig &) = delete;

    // Plain values as a state load sets them: they apply at the next block without a glide.
    void settle(float ratio, float threshold, int soft_knee)
    {
        stage->ratio.updateValue(ratio);
        stage->threshold.updateValue(threshold);
        stage->soft_knee_on.updateValue((float)soft_knee);
        qel_compressor_core_mark(&stage->core, true);
    }
    // n samples of constant audio and detector, both channels; returns the last left output.
    float run(int n, float audio, float detector)
    {
        std::vector<float> a(512, audio), d(512, detector), l(512), r(512);
        for (int done = 0; done < n; done += 512)
        {
            const int k = n - done < 512 ? n - done : 512;
            qel_eq_comp_compress(stage, k, a.data(), a.data(), d.data(), d.data(), l.data(),
                                 r.data());
            last = l[(size_t)k - 1];
        }
        return last;
    }
    std::vector<t_message> posts(int id) const
    {
        std::vector<t_message> out;
        for (const t_message &m : listener.messages)
            if (m.id == id)
                out.push_back(m);
        return out;
    }

    float last = 0.0f;
};

} // namespace

TEST(QelCompressorStage, KneeShapesTheLevelBeforeTheGainLaw)
{
    // The detector's level is 10 x its input; at threshold 0 dB r is that level.
    const struct
    {
        int soft;
        float r, shaped;
    } cases[] = {{1, 0.2f, 1.0f}, {1, 1.0f, 1.2f}, {1, 1.8f, 1.8f}, {1, 3.0f, 3.0f},
                 {0, 0.9f, 1.0f}, {0, 1.0f, 1.0f}, {0, 1.8f, 1.8f}};
    for (const auto &c : cases)
    {
        StageRig rig;
        rig.settle(4.0f, 0.0f, c.soft);
        const float out = rig.run(44100, 0.5f, c.r / 10.0f);
        EXPECT_NEAR(out, 0.5f * powf(c.shaped, 0.25f - 1.0f), 2e-5f)
            << "soft " << c.soft << " r " << c.r;
    }
}

TEST(QelCompressorStage, RatioOneKeepsTheGainAtOne)
{
    for (float detector : {0.05f, 1.0f, 40.0f})
    {
        StageRig rig;
        rig.settle(1.0f, -12.0f, 0);
        const float out = rig.run(8192, 0.3f, detector);
        EXPECT_NEAR(out, 0.3f, 0.3f * 2.4e-7f) << detector;
    }
}

TEST(QelCompressorStage, ReductionSegmentsLightTheFirstOnlyAtTheThreshold)
{
    const struct
    {
        float detector, ratio;
        int input_segment, reduction_segment;
    } cases[] = {
        {0.1f, 1.5f, 7, 1},    // 0 dB: at the threshold, no reduction
        {0.05f, 1.5f, 4, 0},   // -6 dB: below it
        {0.112f, 1.5f, 7, 1},  // +1 dB: reduced by a third of a dB
        {1.0f, 16.0f, 11, 10}, // +20 dB: 18.75 dB of reduction
    };
    for (const auto &c : cases)
    {
        StageRig rig;
        rig.settle(c.ratio, 0.0f, 0);
        rig.run(2001 * 4, 0.5f, c.detector);
        const std::vector<t_message> input = rig.posts(215), reduction = rig.posts(220);
        const int in_seg = input.empty() ? 0 : input.back().value.i;
        const int red_seg = reduction.empty() ? 0 : reduction.back().value.i;
        EXPECT_EQ(in_seg, c.input_segment) << c.detector;
        EXPECT_EQ(red_seg, c.reduction_segment) << c.detector;
        // Posted on change only: a steady input posts its segment once.
        EXPECT_LE(input.size(), 1u) << c.detector;
    }
}

TEST(QelCompressorStage, SilentInputPostsMinusInfinityOnce)
{
    StageRig rig;
    rig.run(512 * 20, 0.0f, 0.0f);
    for (int id : {240, 244})
    {
        const std::vector<t_message> posted = rig.posts(id);
        ASSERT_EQ(posted.size(), 1u) << id;
        EXPECT_EQ(posted[0].kind, MESSAGE_MIDI_FLOAT);
        EXPECT_TRUE(isinf(posted[0].value.f) && posted[0].value.f < 0.0f) << id;
    }
    EXPECT_TRUE(rig.posts(242).empty()); // no reduction: 0 dB, where it started
    EXPECT_TRUE(rig.posts(215).empty()); // segment 0, as it started
}
