// mini_vu_meter: full scale reads 20, empty blocks, the fall while asleep, the rest at -80 that
// ends idle work, and samples that are no numbers.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/MiniVuMeter.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <vector>

namespace
{
// Drives the meter awake through process or asleep through process_idle. Blocks of 441 frames last
// 10 ms at 44100, so 100 blocks make a second.
struct Vu
{
    ModuleBench bench{create_standard_module<MiniVuMeter>("44100 1024 vu")};
    RecordingListener listener;

    Vu() { attach_listener(bench.m, &listener); }
    float reading(int id)
    {
        return standard_module_adapter::object<MiniVuMeter>(bench.m)->parameterById(id)->getValue();
    }
    // `blocks` blocks of 441 frames of a constant on both sides.
    void play(int blocks, float level)
    {
        // The input is filled once and serves each block of this call; it also stays in place
        // afterwards.
        for (size_t i = 0; i < 441; ++i)
            bench.in[0][i] = bench.in[1][i] = level;
        for (int b = 0; b < blocks; ++b)
            bench.process(441);
    }
    // Calls the idle function directly, so the module must have it set.
    void sleep(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            bench.m->process_idle(bench.m, 441);
    }
};
} // namespace

TEST(MiniVuMeter, FullScaleReads20AndLouderInputReadsNoMore)
{
    ASSERT_NE(Vu().bench.m->process_idle, nullptr) << "setup turns idle processing on";
    Vu vu;
    // A single block is enough for the peak, which jumps to its level, while the rms needs seconds
    // to climb.
    vu.play(1, 1.0f);
    EXPECT_FLOAT_EQ(vu.reading(MiniVuMeter::leftPeakId), 20.0f);
    EXPECT_FLOAT_EQ(vu.reading(MiniVuMeter::rightPeakId), 20.0f);
    vu.play(600, 1.0f); // six seconds: the 4 s follower has settled as far as floats go
    EXPECT_NEAR(vu.reading(MiniVuMeter::leftRmsId), 20.0f, 0.01f);
    // 2.5 is about 8 dB over full scale, so the readings would pass 20 if they were not held
    // there; that is why equality is exact here.
    vu.play(100, 2.5f);
    EXPECT_EQ(vu.reading(MiniVuMeter::leftRmsId), 20.0f);
    EXPECT_EQ(vu.reading(MiniVuMeter::rightPeakId), 20.0f);
    // Every block reports the four readings, in id order.
    vu.listener.messages.clear();
    vu.play(1, 0.5f);
    EXPECT_EQ(vu.listener.ids(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(MiniVuMeter, AnEmptyBlockLeavesTheReadingsWhereTheyFall)
{
    Vu vu;
    vu.play(50, 0.5f);
    // The silent block lets the readings begin to fall before the empty one arrives.
    vu.play(1, 0.0f);
    const float rms = vu.reading(MiniVuMeter::leftRmsId);
    const float peak = vu.reading(MiniVuMeter::leftPeakId);
    vu.bench.process(0);
    // A mean over zero frames could turn into not-a-number, and such a reading would fail this
    // comparison too.
    EXPECT_LE(vu.reading(MiniVuMeter::leftRmsId), rms);
    EXPECT_LE(vu.reading(MiniVuMeter::leftPeakId), peak);
    EXPECT_GT(vu.reading(MiniVuMeter::leftRmsId), -100.0f);
}

TEST(MiniVuMeter, AsleepTheRmsReadingsFallAt4Point33DbASecondAndThePeaksDropTo80)
{
    Vu vu;
    vu.play(200, 1.0f);
    // Taken before the first idle block, so that all 100 of them, 44100 frames, count towards the
    // fall of about 0.0433 dB each.
    const float rms = vu.reading(MiniVuMeter::leftRmsId);
    vu.sleep(1);
    EXPECT_EQ(vu.reading(MiniVuMeter::leftPeakId), -80.0f);
    EXPECT_EQ(vu.reading(MiniVuMeter::rightPeakId), -80.0f);
    vu.sleep(99); // a second in all
    EXPECT_NEAR(rms - vu.reading(MiniVuMeter::leftRmsId), 4.3333335f, 1e-3f);
    EXPECT_NEAR(rms - vu.reading(MiniVuMeter::rightRmsId), 4.3333335f, 1e-3f);
}

TEST(MiniVuMeter, ReadingsAtRestEndTheIdleWork)
{
    Vu vu;
    vu.play(10, 0.0f); // silence: every reading is far below -80
    // The rms has to start below -80, or one idle block would not bring it to rest: from above, it
    // falls only a little per block.
    ASSERT_LT(vu.reading(MiniVuMeter::leftRmsId), -80.0f);
    vu.listener.messages.clear();
    // The first idle block lifts the readings to -80 and reports them once; the later ones find
    // them at rest and send nothing.
    vu.sleep(1);
    EXPECT_EQ(vu.listener.ids(), (std::vector<int>{0, 1, 2, 3}));
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(vu.reading(id), -80.0f) << id;
    vu.sleep(5);
    EXPECT_EQ(vu.listener.messages.size(), 4u) << "nothing more until the next block";
}

TEST(MiniVuMeter, SamplesThatAreNoNumbersCountAsSilence)
{
    Vu vu;
    for (size_t i = 0; i < 441; ++i)
        vu.bench.in[0][i] = vu.bench.in[1][i] = i % 2 ? NAN : INFINITY;
    // Processes directly, because play would overwrite the prepared input.
    for (int b = 0; b < 20; ++b)
        vu.bench.process(441);
    for (int id = 0; id < 4; ++id)
    {
        EXPECT_TRUE(isfinite(vu.reading(id))) << id;
        EXPECT_LT(vu.reading(id), -100.0f) << id;
    }
    // Not-a-number held in a follower would persist through later sums, so one good block shows
    // that none got in.
    vu.play(1, 1.0f);
    EXPECT_FLOAT_EQ(vu.reading(MiniVuMeter::leftPeakId), 20.0f) << "the followers stay usable";
}

TEST(MiniVuMeter, SavesNothing)
{
    Vu vu;
    // Moves the readings away from their initial values, so that there is something a save could
    // have written.
    vu.play(5, 1.0f);
    std::ostringstream saved;
    vu.bench.m->save_state(vu.bench.m, saved, "");
    for (const char *name : {"LeftRMS", "RightRMS", "LeftPeak", "RightPeak"})
        EXPECT_EQ(saved.str().find(name), std::string::npos) << saved.str();
}
