// The product voice's filter: control steps, the state-variable responses, on/off, type
// changes, master and slave, the drive curves, and the module inside a graph.
#include "modular/setup_messages.h"
#include "modules/voice/KP5MultimodeFilter.h"
#include "modules/voice/PmVadsr2Module.h"
#include "modules/voice/kp5_apply_drive.h"
#include "tests/modules/voice/multimode_filter_fixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>
#include <string.h>

using namespace multimode_filter_test;

namespace
{
using Kp5 = Filter<KP5MultimodeFilter>;

// The module's object lies directly behind its t_module header. The cast to char * makes the
// addition count in bytes; on a t_module * it would skip that many whole headers.
void *objectOf(t_module *m)
{
    return (char *)m + sizeof(t_module);
}
} // namespace

// Input 2 carries (frame + 1) / 1000 with kbd_cutoff 1, so the octaves each step stores are the
// sample at its first frame; entries past the last step stay 0.
TEST(KP5MultimodeFilter, StepsOfAMillisecondSampleTheirFirstFrame)
{
    struct Case
    {
        int rate, frames;
        std::vector<int> offsets; // first frame of each step
        int rampSteps;            // steps the call makes
    };
    // Gives the first frames of count steps of equal length: evenSteps(3, 48) is 0, 48, 96. The
    // last step may be shorter, since only its start matters here.
    auto evenSteps = [](int count, int length)
    {
        std::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back(i * length);
        return v;
    };
    std::vector<int> at8000 = evenSteps(57, 9); // 56 of 9, one of 8 at 504
    // The 57 offsets and these seven make 64 entries, matching the 64 steps of the case.
    at8000.insert(at8000.end(), 7, 504);        // seven empty steps reuse the last samples
    const Case cases[] = {
        {48000, 512, evenSteps(11, 48), 11}, // ten of 48, one of 32
        {48000, 480, evenSteps(10, 49), 10}, // nine of 49, one of 39
        {48000, 64, {0, 33}, 2},
        {48000, 1, {0}, 1},
        {44100, 512, evenSteps(12, 44), 12}, // eleven of 44, one of 28
        {8000, 512, at8000, 64},
    };
    for (const Case &c : cases)
    {
        // The plan is checked by itself first, so a wrong count of steps is told apart from a
        // wrong sample read.
        const StepPlan plan = MultimodeFilterControl::plan(c.rate, c.frames);
        EXPECT_EQ(plan.steps, (int)c.offsets.size()) << c.rate << " " << c.frames;
        Kp5 f(c.rate);
        f.set(C::kbdCutoffId, 1.0f);
        f.run(std::vector<float>(512, 0.0f), 512); // settles the first reset
        // Each frame gets its own value, so a stored octave tells which frame the step read: 0.049
        // at step 1 means frame 48. The ramp is written straight into the bench's second input,
        // after the settling run.
        for (int i = 0; i < 512; ++i)
            f.bench.in[1][(size_t)i] = (float)(i + 1) * 0.001f;
        const CutoffHistory &history = f.object().getHistory(); // all 0 after the settling
        // The glide from 1000 to 2000 Hz takes 50 steps. The settling run has to come first,
        // because the first block of a new filter jumps to the target instead of gliding.
        f.set(C::cutoffId, 2000.0f);                            // 20 Hz per step
        f.bench.process(c.frames);
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(history.octaves[i], f.bench.in[1][(size_t)c.offsets[i]])
                << c.rate << " " << c.frames << " step " << i;
        // The entry behind the last step is still 0 from the settling run, which shows that no
        // further step was stored.
        EXPECT_EQ(history.octaves[c.offsets.size()], 0.0f) << c.rate << " " << c.frames;
        // The glide ends after 50 steps, so the 64 steps at 8000 Hz reach 2000 Hz and go no
        // further, while 11 steps give 1220 Hz.
        const int steps = std::min(c.rampSteps, 50);
        EXPECT_NEAR(f.value(C::cutoffId), 1000.0f + 20.0f * (float)steps, 1e-2f)
            << c.rate << " " << c.frames;
    }
}

TEST(KP5MultimodeFilter, CutoffRampsOverFiftyStepsAndKeyboardFloorsAt20Hz)
{
    Kp5 f(48000);
    f.run(std::vector<float>(512, 0.0f));
    f.set(C::cutoffId, 2000.0f);
    // 512 frames at 48 kHz make 11 steps of 20 Hz, hence 1000 + 220.
    f.run(std::vector<float>(512, 0.0f));
    EXPECT_NEAR(f.value(C::cutoffId), 1220.0f, 1e-2f);
    Kp5 slow(8000);
    slow.run(std::vector<float>(512, 0.0f));
    slow.set(C::cutoffId, 2000.0f);
    // At 8000 Hz the same block makes 64 steps, more than the glide's 50, so the cutoff must
    // arrive at exactly 2000 Hz.
    slow.run(std::vector<float>(512, 0.0f));
    EXPECT_EQ(slow.value(C::cutoffId), 2000.0f);

    // The keyboard value counts in octaves around 1000 Hz: 1 gives 2000 and -1 gives 500. -10
    // would give 1000 / 1024, about 0.98 Hz, and is held to 20.
    struct Case
    {
        float keyboard, hz;
    } cases[] = {{0.0f, 1000.0f}, {1.0f, 2000.0f}, {-10.0f, 20.0f}, {-1.0f, 500.0f}};
    for (const Case &c : cases)
    {
        Kp5 k;
        k.set(C::kbdCutoffId, 1.0f);
        k.run(std::vector<float>(64, 0.0f), 64, {c.keyboard});
        EXPECT_FLOAT_EQ(k.object().getControl().engine(0).cutoff(), c.hz) << c.keyboard;
    }
}

TEST(KP5MultimodeFilter, StateVariableResponsesAtTheCutoff)
{
    // Types 0, 1 and 3 have the resonance as their gain at the cutoff, and type 2 has 0 there. For
    // type 1, resp 1 squares the gain, 4 * 4 = 16, while type 3 keeps its 2 with either response.
    struct Case
    {
        int rate;
        float type, resp, resonance;
        float dc, atCutoff; // gains; atCutoff < 0: none checked
    } cases[] = {
        {44100, 0, 0, 1.0f, 1.0f, 1.0f}, // the defaults
        {44100, 0, 1, 1.0f, 1.0f, 1.0f}, {48000, 1, 1, 4.0f, 0.0f, 16.0f},
        {48000, 1, 0, 4.0f, 0.0f, 4.0f}, {48000, 2, 0, 1.0f, 1.0f, 0.0f},
        {48000, 2, 1, 1.0f, 1.0f, 0.0f}, {48000, 3, 0, 2.0f, 0.0f, 2.0f},
        {48000, 3, 1, 2.0f, 0.0f, 2.0f}, {48000, 0, 0, 0.70710677f, 1.0f, 0.70710677f},
    };
    for (const Case &c : cases)
    {
        const int n = c.rate; // one second
        auto make = [&c]()
        {
            // Each call makes a new filter, so the tone does not start in the state the constant
            // input left behind.
            auto f = std::make_unique<Kp5>(c.rate);
            // The defaults are not sent, so the first case tests the filter exactly as it is
            // created.
            if (c.type != 0 || c.resp != 0 || c.resonance != 1.0f)
            {
                f->set(C::resonanceId, c.resonance);
                f->set(C::typeId, c.type);
                f->set(C::respId, c.resp);
            }
            return f;
        };
        const std::vector<float> dc = make()->run(std::vector<float>((size_t)n, 1.0f));
        EXPECT_NEAR(dc.back(), c.dc, 1e-3f) << c.type << " " << c.resp;
        // 1000 Hz is the default cutoff, so the tone sits right on it. A full second lets the
        // filter settle before its amplitude is taken.
        const std::vector<float> tone = make()->run(sine(n, 1000.0f, c.rate));
        const size_t window = (size_t)(c.rate / 100); // ten cycles
        // The tolerance is one percent of the gain but at least 0.01: 0.16 for a gain of 16, and
        // still 0.01 for a gain of 0.
        EXPECT_NEAR(amplitude(tone, window), c.atCutoff, 0.01f * std::max(c.atCutoff, 1.0f))
            << c.type << " " << c.resp << " " << c.resonance;
    }
}

TEST(KP5MultimodeFilter, TypeAndResponseAreReadAsSaturatedIntegers)
{
    const std::vector<float> input = sine(4096, 700.0f, 44100);
    // Fractions are cut off, not rounded: 2.9 is type 2 and -0.5 is response 0. Types outside 0 to
    // 3 act as type 0, and a huge response acts as 1. Converting 1e30 or NaN straight to int is
    // undefined in C++, so these values need bounding first.
    struct Case
    {
        float type, resp, sameAsType, sameAsResp;
    } cases[] = {
        {2.9f, 0, 2, 0},   {-1, 0, 0, 0},    {7, 0, 0, 0},        {1e30f, 0, 0, 0},
        {-1e30f, 0, 0, 0}, {3, 1e30f, 3, 1}, {1.5f, -0.5f, 1, 0}, {NAN, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        Kp5 f, reference;
        f.set(C::typeId, c.type);
        f.set(C::respId, c.resp);
        reference.set(C::typeId, c.sameAsType);
        reference.set(C::respId, c.sameAsResp);
        // The outputs are compared by their bytes, so an odd value must take the very same path as
        // its plain counterpart, not merely sound like it.
        const std::vector<float> a = f.run(input), b = reference.run(input);
        EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
            << c.type << " " << c.resp;
    }
}

TEST(KP5MultimodeFilter, SwitchedOffItPassesTheInputAndResumesWhereItStopped)
{
    const std::vector<float> a = sine(512, 300.0f, 44100, 3.0f), b = sine(512, 900.0f, 44100, 3.0f);
    Kp5 f, reference;
    for (Kp5 *x : {&f, &reference})
        x->set(driveId, 3.0f);
    f.run(a);
    reference.run(a);
    // 0.49 already counts as off.
    f.set(C::onOffId, 0.49f);
    const std::vector<float> passed = f.run(b);
    EXPECT_EQ(memcmp(passed.data(), b.data(), b.size() * sizeof(float)), 0);
    f.set(C::onOffId, 1.0f);
    // The reference never saw the block that was passed through. Equal bytes therefore mean that
    // the filter's states stood still while it was off.
    const std::vector<float> resumed = f.run(b), expected = reference.run(b);
    EXPECT_EQ(memcmp(resumed.data(), expected.data(), b.size() * sizeof(float)), 0);
}

// Type 0 -> 1 -> 0 between two blocks: the low-pass starts again from silence and the cutoff
// glide jumps to its target, as in a new filter.
TEST(KP5MultimodeFilter, ATypeChangeResetsTheStatesAndSnapsTheRamps)
{
    const std::vector<float> input = sine(1024, 440.0f, 44100);
    Kp5 f, fresh;
    f.run(input);
    f.set(C::cutoffId, 3000.0f);
    // The type ends where it began and no block runs in between, so the reset has to be remembered
    // from the change itself and not found by comparing types at the next block.
    f.set(C::typeId, 1.0f);
    f.set(C::typeId, 0.0f);
    fresh.set(C::cutoffId, 3000.0f);
    EXPECT_EQ(f.value(C::cutoffId), 1000.0f); // still gliding until the next block
    // f carries the state of an earlier run and a pending glide, fresh has neither. Their outputs
    // match only if the states were cleared and the cutoff starts at 3000 Hz from the first
    // sample.
    const std::vector<float> a = f.run(input), b = fresh.run(input);
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_EQ(f.value(C::cutoffId), 3000.0f);
}

TEST(KP5MultimodeFilter, ASlaveFollowsALiveMasterOfItsTypeOnly)
{
    const std::vector<float> input = sine(2048, 600.0f, 44100);
    // The slave ratio counts in octaves: a master at 440 Hz and a ratio of 1 give 440 * 2 = 880
    // Hz, the cutoff of reference.
    Kp5 master, reference;
    master.set(C::cutoffId, 440.0f);
    reference.set(C::cutoffId, 880.0f);
    // Only kp5 makes the slave follow. In the other four cases it must sound like own, which has
    // the same 5000 Hz and no master.
    enum Master
    {
        kp5,
        none,
        otherType,
        gone,
        notSlave,
    };
    for (Master which : {kp5, none, otherType, gone, notSlave})
    {
        Kp5 slave, own;
        slave.set(C::cutoffId, 5000.0f);
        own.set(C::cutoffId, 5000.0f);
        // In the notSlave case the master is attached as well, but the mode is off, so its cutoff
        // must be ignored.
        slave.set(slaveModeId, which == notSlave ? 0.0f : 1.0f);
        slave.set(slaveRatioId, 1.0f);
        // A module of another type has its data laid out differently, so the slave must not read a
        // cutoff from it.
        ModuleBench other(create_standard_module<PmVadsr2Module>("44100 512 env"));
        auto gone_master = std::make_unique<Kp5>();
        if (which == kp5 || which == notSlave)
            EXPECT_EQ(setup_send_master_filter(slave.bench.m, objectOf(master.bench.m)), 1);
        else if (which == otherType)
            setup_send_master_filter(slave.bench.m, objectOf(other.m));
        else if (which == gone)
        {
            // The master is destroyed right after it was attached and before the first block, so
            // the slave must notice that it is gone instead of reading freed memory.
            setup_send_master_filter(slave.bench.m, objectOf(gone_master->bench.m));
            gone_master.reset();
        }
        std::vector<float> out, expected;
        // The input is fed in blocks of 512 so that master and slave take turns. 2048 samples make
        // four full blocks; the block copies rely on the length being a multiple of 512.
        for (size_t at = 0; at < input.size(); at += 512)
        {
            const std::vector<float> block(input.begin() + (long)at,
                                           input.begin() + (long)at + 512);
            master.run(block); // the master runs first, as in a graph
            const std::vector<float> s = slave.run(block);
            const std::vector<float> r = (which == kp5 ? reference : own).run(block);
            out.insert(out.end(), s.begin(), s.end());
            expected.insert(expected.end(), r.begin(), r.end());
        }
        EXPECT_EQ(memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0) << which;
        if (which == kp5)
        {
            // The cutoff in use is the master's an octave up, not the slave's own 5000 Hz.
            EXPECT_FLOAT_EQ(slave.object().getControl().engine(0).cutoff(), 880.0f);
        }
    }
}

TEST(KP5MultimodeFilter, DriveCurves)
{
    // Kind 1 treats both signs alike, leaves values up to 1 as they are and ends at 8. Kinds 4, 5
    // and 6 bend the signs differently: kind 6 ends at 1.3 above and at -8 below. Kinds 0, 7 and
    // -3 have no curve and return the input.
    struct Case
    {
        int kind;
        float in, out;
    } cases[] = {
        {1, 2.0f, 1.91181f},   {1, -2.0f, -1.91181f}, {1, 0.5f, 0.5f},       {1, 1e6f, 8.0f},
        {2, 1.0f, 1.37882f},   {3, 0.25f, 0.5f},      {3, 1.0f, 1.578125f},  {4, 4.0f, 2.734375f},
        {4, -4.0f, -3.31055f}, {5, 1.0f, 1.32159f},   {5, -1.0f, -1.39839f}, {6, 1.0f, 1.26811f},
        {6, -1.0f, -1.91181f}, {6, 1e6f, 1.3f},       {6, -1e6f, -8.0f},     {1, 1.0f, 1.0f},
        {0, 5.0f, 5.0f},       {7, 5.0f, 5.0f},       {-3, 5.0f, 5.0f},
    };
    for (const Case &c : cases)
    {
        float s = c.in;
        // The curve works in place on a count of samples, here one.
        kp5_apply_drive(c.kind, &s, 1);
        EXPECT_NEAR(s, c.out, 2e-5f) << c.kind << " " << c.in;
    }
    float untouched = 3.0f;
    // With a count of 0 the sample must not be touched, though it lies above 1 where kind 1 would
    // bend it.
    kp5_apply_drive(1, &untouched, 0);
    EXPECT_EQ(untouched, 3.0f);

    // drive is bounded to 7, which leaves the filter output as it is.
    const std::vector<float> input = sine(1024, 200.0f, 44100, 4.0f);
    Kp5 nine, none;
    // 9 is held to 7, and kind 7 has no curve, so the output must equal that of a filter whose
    // drive was never set.
    nine.set(driveId, 9.0f);
    EXPECT_EQ(nine.value(driveId), 7.0f);
    const std::vector<float> a = nine.run(input), b = none.run(input);
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST(KP5MultimodeFilter, OddRatesAndNonFiniteInputKeepItRunning)
{
    // Below 1000 Hz a step is one frame at least; from 256 kHz a step is filtered in pieces and
    // gives what shorter calls give.
    Kp5 slow(500);
    slow.set(C::cutoffId, 100.0f);
    const std::vector<float> s = slow.run(sine(1024, 50.0f, 500));
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return isfinite(v); }));
    EXPECT_EQ(slow.value(C::cutoffId), 100.0f);

    const std::vector<float> input = sine(2048, 3000.0f, 300000);
    Kp5 whole(300000), pieces(300000);
    // A millisecond is 300 frames here. The cutoff does not move during these runs, so calls of
    // 512 and of 64 frames must agree to the last bit however the steps are cut up.
    const std::vector<float> a = whole.run(input, 512), b = pieces.run(input, 64);
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);

    // A NaN frame spoils one step at most.
    for (float bad : {NAN, INFINITY})
    {
        Kp5 f;
        f.set(C::respId, 1.0f);
        std::vector<float> in = sine(1024, 440.0f, 44100);
        // Frame 10 lies in the first step, which is 44 frames long at 44.1 kHz. A recursive filter
        // would carry the bad value on for good, so its states must be cleared for the output to
        // be finite again from frame 64.
        in[10] = bad;
        const std::vector<float> out = f.run(in);
        EXPECT_TRUE(std::all_of(out.begin() + 64, out.end(), [](float v) { return isfinite(v); }))
            << bad;
    }
}

TEST(KP5MultimodeFilter, CreatedByNameRendersAndRoundTripsItsState)
{
    t_module *flt = nullptr;
    TestSynth first = filterGraph("kp5_multimode_filter", &flt);
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(flt, nullptr);
    // Adding autoModulator to a parameter's id addresses the modulation depth that belongs to it,
    // so cutoff and its depth are set separately.
    sendValues(flt, {{C::cutoffId, 2500.0f},
                     {C::typeId, 3.0f},
                     {driveId, 2.0f},
                     {C::cutoffId + autoModulator, 0.5f},
                     {C::envQId + autoModulator, -1.0f}});
    // The result is gathered over all four blocks and checked once, instead of reporting each bad
    // sample.
    bool finite = true;
    for (int block = 0; block < 4; ++block)
    {
        first.render(nullptr, nullptr, 512, nullptr);
        for (int i = 0; i < 512; ++i)
            finite = finite && isfinite(module_output(flt, 1)[i]);
    }
    EXPECT_TRUE(finite);
    // The text must name the modulation depths too, and slave_ratio, which was never set here:
    // values left at their defaults are written as well.
    const std::string text = graphState(first);
    for (const char *name : {"cutoff_auto_modulator", "env_Q_auto_modulator", "slave_ratio"})
        EXPECT_NE(text.find(name), std::string::npos) << text;

    t_module *copy = nullptr;
    TestSynth second = filterGraph("kp5_multimode_filter", &copy);
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    std::istringstream in(text);
    // The state is read into a second graph that was set up the same way but got no values, so
    // anything it holds afterwards comes from the text.
    module_read_state_unnamed(second.root(), &in);
    // Writing the state again must give the same text, so nothing is lost or changed between
    // writing and reading.
    EXPECT_EQ(graphState(second), text);
    t_message reply{};
    // Equal text alone does not show that the values reached the module, so one depth is also
    // asked for directly. The query returns 0 when it succeeds.
    ASSERT_EQ(module_query_parameter(copy, C::cutoffId + autoModulator, &reply), 0);
    EXPECT_FLOAT_EQ(reply.value.f, 0.5f);
}
