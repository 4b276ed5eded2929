// double_stereo_mixer: solo over mute, mute fades that leave the meters reading, balance, the
// meter scale, idle rest and what is saved.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/DoubleStereoMixer.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <vector>

namespace
{
// The readings have ids 9 to 16, levels first and peaks from 13 on, so tests can loop over them by
// number.
enum
{
    CHAN1_LEFT_DB = 9,
    CHAN2_LEFT_DB = 11,
    CHAN1_PEAK_LEFT_DB = 13,
    CHAN2_PEAK_RIGHT_DB = 16,
};

// A mixer at 44100 Hz with a listener that records what it announces. The module is given the
// address of this object's listener, so a Mixer should stay where it was built and not be copied.
struct Mixer
{
    ModuleBench bench{create_standard_module<DoubleStereoMixer>("44100 1024 dm")};
    RecordingListener listener;

    Mixer() { attach_listener(bench.m, &listener); }
    // Inputs 1 and 2 are channel 1 left and right, 3 and 4 channel 2. The whole buffers are
    // filled, so the level lasts over later blocks until the next call.
    void hold(float in1, float in2, float in3, float in4)
    {
        const float v[] = {in1, in2, in3, in4};
        for (size_t k = 0; k < 4; ++k)
            std::fill(bench.in[k].begin(), bench.in[k].end(), v[k]);
    }
    // Reads the parameter's own value from the module object, so it works whether or not a message
    // was sent.
    float reading(int id)
    {
        return standard_module_adapter::object<DoubleStereoMixer>(bench.m)
            ->parameterById(id)
            ->getValue();
    }
    // Left and right over n frames in blocks of 441.
    std::pair<std::vector<float>, std::vector<float>> run(int n)
    {
        // A block of 441 frames is 10 ms. 2300 frames, for example, make five full blocks and one
        // of 95. Each call returns new vectors, so indices count from the start of that run.
        std::vector<float> left, right;
        for (; n > 0; n -= 441)
        {
            const int k = n < 441 ? n : 441;
            bench.process(k);
            left.insert(left.end(), bench.out[0].begin(), bench.out[0].begin() + k);
            right.insert(right.end(), bench.out[1].begin(), bench.out[1].begin() + k);
        }
        return {left, right};
    }
};
} // namespace

TEST(DoubleStereoMixer, SoloOneFadesChannelTwoOutOver50MsWhateverMuteOneSays)
{
    Mixer m;
    m.hold(0.0f, 0.0f, 1.0f, 1.0f); // channel 2 only
    m.bench.set(DoubleStereoMixer::mute1Id, MESSAGE_VALUE, 1.0f);
    m.bench.set(DoubleStereoMixer::soloBusStateId, MESSAGE_VALUE, 1.0f);
    // The fade is a straight line over 2205 frames: about half at frame 1102, just above zero at
    // 2204 and exactly zero from 2205.
    auto out = m.run(2300);
    EXPECT_EQ(out.first[0], 1.0f);
    EXPECT_NEAR(out.first[1102], 0.5f, 1e-3f);
    EXPECT_GT(out.first[2204], 0.0f);
    EXPECT_EQ(out.first[2205], 0.0f); // 50 ms
    EXPECT_EQ(out.second[2299], 0.0f);

    // Under solo 1 channel 1 plays although it is muted.
    m.hold(1.0f, 1.0f, 0.0f, 0.0f);
    out = m.run(441);
    EXPECT_EQ(out.first[440], 1.0f);
    // Back to 0: the mute holds again, with the same fade.
    m.bench.set(DoubleStereoMixer::soloBusStateId, MESSAGE_VALUE, 0.0f);
    out = m.run(2300);
    EXPECT_NEAR(out.first[1102], 0.5f, 1e-3f);
    EXPECT_EQ(out.first[2205], 0.0f);
}

TEST(DoubleStereoMixer, AMutedChannelFadesWhileItsMetersStillReadIt)
{
    Mixer m;
    m.hold(1.0f, 1.0f, 0.0f, 0.0f);
    m.bench.set(DoubleStereoMixer::mute1Id, MESSAGE_VALUE, 1.0f);
    // 100 ms: the fade takes the first half, and the second half is silent at the output while the
    // input goes on.
    const auto out = m.run(4410);
    EXPECT_EQ(out.first[2205], 0.0f);
    EXPECT_EQ(out.second[4409], 0.0f);
    // The peak is still at full scale 50 ms after the output went silent. A meter placed behind
    // the mute would have begun to fall by then.
    EXPECT_FLOAT_EQ(m.reading(CHAN1_PEAK_LEFT_DB), 20.0f);
    EXPECT_GT(m.reading(CHAN1_LEFT_DB), -10.0f);
}

TEST(DoubleStereoMixer, BalanceMovesTheTurnedDownSideAcross)
{
    // What one side loses the other gains, so the sum stays 0.75. At -0.5 the right keeps 0.125 of
    // its 0.25 and the left gets the other 0.125, making 0.625.
    const struct
    {
        float pan, left, right; // inputs 0.5 and 0.25
    } cases[] = {{-1.0f, 0.75f, 0.0f},
                 {1.0f, 0.0f, 0.75f},
                 {0.0f, 0.5f, 0.25f},
                 {-0.5f, 0.625f, 0.125f},
                 {0.5f, 0.25f, 0.5f}};
    for (const auto &c : cases)
    {
        Mixer m;
        m.hold(0.5f, 0.25f, 0.0f, 0.0f);
        m.bench.set(DoubleStereoMixer::pan1Id, MESSAGE_VALUE, c.pan);
        // The reset lands the balance at once; otherwise frame 7 would still be on the way to it.
        m.bench.m->reset(m.bench.m);
        const auto out = m.run(8);
        EXPECT_FLOAT_EQ(out.first[7], c.left) << c.pan;
        EXPECT_FLOAT_EQ(out.second[7], c.right) << c.pan;
    }
    // Both channels together: channel 2 at half gain adds 0.5 to each side of channel 1, and the
    // master then doubles the sums to 2.0 and 1.5.
    Mixer m;
    m.hold(0.5f, 0.25f, 1.0f, 1.0f);
    m.bench.set(DoubleStereoMixer::gain2Id, MESSAGE_VALUE, 0.5f);
    m.bench.set(DoubleStereoMixer::masterId, MESSAGE_VALUE, 2.0f);
    m.bench.m->reset(m.bench.m);
    const auto out = m.run(8);
    EXPECT_FLOAT_EQ(out.first[7], (0.5f + 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(out.second[7], (0.5f + 0.25f) * 2.0f);
}

TEST(DoubleStereoMixer, FullScaleReads20AndSilenceTakesThePeaksTo200)
{
    Mixer m;
    m.hold(1.0f, 1.0f, 1.0f, 1.0f);
    m.run(441);
    for (int id = CHAN1_PEAK_LEFT_DB; id <= CHAN2_PEAK_RIGHT_DB; ++id)
        EXPECT_FLOAT_EQ(m.reading(id), 20.0f) << id;
    // Dropping the earlier messages shows what a single block announces: each of the eight
    // readings once, in id order.
    m.listener.messages.clear();
    m.run(441);
    EXPECT_EQ(m.listener.ids(), (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16}));

    m.hold(0.0f, 0.0f, 0.0f, 0.0f);
    // From 20 down to -200 takes 220 / 8.67, about 25.4 s, so 26 s is just enough for the peaks to
    // reach the floor.
    m.run(441 * 100 * 26); // 220 dB at 8.67 dB/s
    for (int id = CHAN1_PEAK_LEFT_DB; id <= CHAN2_PEAK_RIGHT_DB; ++id)
        EXPECT_EQ(m.reading(id), -200.0f) << id;
    EXPECT_LT(m.reading(CHAN2_LEFT_DB), -80.0f);

    // Asleep with every RMS reading below -80: all jump to -80 and the idle work ends.
    ASSERT_NE(m.bench.m->process_idle, nullptr);
    // Here -80 is a rise for the peaks, which had fallen to -200. The second idle call must stay
    // silent, since there is nothing left to change.
    m.bench.m->process_idle(m.bench.m, 441);
    for (int id = 9; id <= 16; ++id)
        EXPECT_EQ(m.reading(id), -80.0f) << id;
    m.listener.messages.clear();
    m.bench.m->process_idle(m.bench.m, 441);
    EXPECT_TRUE(m.listener.messages.empty());
}

TEST(DoubleStereoMixer, MeterFeedsThatAreNoNumbersCountAsSilence)
{
    Mixer m;
    // NaN plus any number is NaN, so one such sample let into a running level would stay there;
    // ten blocks give it time to show.
    m.hold(NAN, INFINITY, -INFINITY, NAN);
    m.run(441 * 10);
    for (int id = 9; id <= 16; ++id)
    {
        EXPECT_TRUE(isfinite(m.reading(id))) << id;
        EXPECT_LE(m.reading(id), -100.0f) << id;
    }
}

TEST(DoubleStereoMixer, SavesTheControlsNotTheReadings)
{
    Mixer m;
    m.hold(1.0f, 1.0f, 1.0f, 1.0f);
    m.bench.set(DoubleStereoMixer::pan2Id, MESSAGE_VALUE, 0.25f);
    // Running audio first moves the readings off their starting values, so they would have
    // something to save.
    m.run(441);
    std::ostringstream saved;
    m.bench.m->save_state(m.bench.m, saved, "");
    // Pan2 is looked up with its value, the others by name only, so controls left at their
    // defaults must be written as well.
    for (const char *name :
         {"Gain1", "Gain2", "Pan1", "Pan2 0.25", "Master", "Mute1", "Mute2", "SoloBusState"})
        EXPECT_NE(saved.str().find(name), std::string::npos) << name << '\n' << saved.str();
    EXPECT_EQ(saved.str().find("DB"), std::string::npos) << saved.str();
}
