// The product voice's velocity envelope, as a lone module fed test buffers and inside a graph.
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/state_text.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/PmVadsr2Module.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Parameter ids of the module. The curve ids run from 8 to 11, of which only the first and last
// are named here; 12 sets all four at once.
enum
{
    attackId = 1,
    decayId = 2,
    sustainId = 3,
    sustainTimeId = 4,
    releaseId = 5,
    ampModId = 6,
    linExpId = 8,
    linExpRId = 11,
    linExpNotSavedId = 12,
    legatoId = 13,
    freeRunId = 14,
    loopId = 15,
    onOffId = 65535,
};

// One module on its own bench. The first number in the text is the sample rate, so at the default
// 1000 a time of 0.01 is 10 samples, which the index arithmetic in these tests relies on.
struct Vadsr2
{
    explicit Vadsr2(const char *text = "1000 64 env")
        : bench(create_standard_module<PmVadsr2Module>(text))
    {
    }
    // The reference points into the module owned by the bench, so it must not be kept longer than
    // this object.
    PmVadsr2Module &object() { return *standard_module_adapter::object<PmVadsr2Module>(bench.m); }
    const SegmentEnvelope &envelope() { return object().getEnvelope(); }
    void set(int id, float value) { EXPECT_EQ(bench.set(id, MESSAGE_VALUE, value), 0) << id; }
    // Renders the gate samples in blocks of at most 64 with the modulation input at `mod`; keeps
    // output `port`.
    std::vector<float> play(const std::vector<float> &gate, float mod = 0.5f, int port = 1)
    {
        // The module is not reset between calls, so a test can play a note and then its gap in two
        // steps. The default `mod` of 0.5 is the centre, where amplitude modulation changes
        // nothing.
        std::vector<float> out;
        for (size_t done = 0; done < gate.size(); done += 64)
        {
            // The last block may be shorter: 200 samples run as 64, 64, 64 and 8. Only the first n
            // samples of each buffer are filled, processed and kept.
            const size_t n = std::min<size_t>(64, gate.size() - done);
            std::copy(gate.begin() + (long)done, gate.begin() + (long)(done + n),
                      bench.in[0].begin());
            std::fill(bench.in[1].begin(), bench.in[1].end(), mod);
            bench.process((int)n);
            out.insert(out.end(), bench.out[(size_t)port - 1].begin(),
                       bench.out[(size_t)port - 1].begin() + (long)n);
        }
        return out;
    }
    ModuleBench bench;
};

std::vector<float> steady(float level, int n)
{
    return std::vector<float>((size_t)n, level);
}

// Joins two sections end to end, so a gate can be written as a sum. It does not add sample by
// sample.
std::vector<float> operator+(std::vector<float> a, const std::vector<float> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST(PmVadsr2, SetupConfiguresTheFiveSegments)
{
    Vadsr2 v;
    ASSERT_NE(v.bench.m, nullptr);
    EXPECT_EQ(v.bench.m->num_inputs, 2);
    EXPECT_EQ(v.bench.m->num_outputs, 3);
    EXPECT_EQ(v.object().moduleVersion(), 2);
    const SegmentEnvelope &e = v.envelope();
    ASSERT_EQ(e.segmentCount(), 5);
    EXPECT_EQ(e.sustainIndex, 2);
    EXPECT_EQ(e.sampleRate, 1000.0f);
    EXPECT_EQ(e.retriggerGlideTime, 0.001f);
    EXPECT_TRUE(e.retriggerGlide); // legato "Off"
    const float times[] = {0.1f, 1.0f, 1000.0f, 0.1f, 0.0f};
    const float levels[] = {1, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
    {
        // The tolerance scales with the expected time, so the last segment's 0 has to match
        // exactly.
        EXPECT_NEAR(e.segment(i).time, times[i], 1e-4f * times[i]) << i;
        EXPECT_EQ(e.segment(i).level, levels[i]) << i;
        EXPECT_EQ(e.segment(i).curve, 1) << i; // every curve exponential by default
    }
    // -1 means that no loop is set.
    EXPECT_EQ(e.loopStart, -1);
}

TEST(PmVadsr2, GateThresholdRetriggerGlideAndLegato)
{
    // The gate has to rise above 0.1; a level of exactly 0.1 leaves the output at 0 throughout.
    Vadsr2 exact;
    const std::vector<float> atThreshold = exact.play(steady(0.1f, 200));
    EXPECT_TRUE(
        std::all_of(atThreshold.begin(), atThreshold.end(), [](float x) { return x == 0; }));
    Vadsr2 above;
    // The default attack of 0.1 s is 100 samples here, so sample 150 lies past its end.
    EXPECT_GT(above.play(steady(0.11f, 200))[150], 0.5f);

    // Legato "Off": a retrigger above 0.0001 first glides to 0 over int(rate x 0.001) samples.
    Vadsr2 glide("44100 64 env");
    // At 44,100 the glide lasts int(44.1) = 44 samples. The long release keeps the single zero
    // sample from lowering the level much, so the glide has a clear height to fall from.
    glide.set(attackId, 0.001f);
    glide.set(releaseId, 30.0f);
    const std::vector<float> out = glide.play(steady(1, 2000) + steady(0, 1) + steady(1, 100));
    // Sample 2000 is the gap and 2001 is the retrigger, which still shows the old level. Sample
    // 2001 + 22 is then at half of it, and 2001 + 44 at 0.
    const float from = out[2001];
    EXPECT_GT(from, 0.9f);
    for (int i = 1; i <= 44; ++i)
        EXPECT_NEAR(out[(size_t)(2001 + i)], from * (1.0f - (float)i / 44.0f), 2e-5f) << i;
    EXPECT_GT(out[2001 + 60], out[2001 + 46]); // then the attack

    // Legato "On": a gap of up to 44 samples keeps the envelope going; on the 45th it releases.
    for (int gap : {44, 45})
    {
        Vadsr2 legato;
        legato.set(legatoId, 1);
        legato.set(attackId, 0.01f);
        legato.play(steady(1, 100) + steady(0, gap));
        // Segment 1 is the decay, reached after the 10-sample attack; segment 3 is the release.
        EXPECT_EQ(legato.envelope().currentSegment, gap == 44 ? 1 : 3) << gap;
    }
    Vadsr2 still;
    still.set(legatoId, 1);
    still.play(steady(0.06f, 500)); // a small steady input never sums above the threshold
    EXPECT_TRUE(still.envelope().isIdle());
    EXPECT_EQ(still.object().getLegatoAccumulator(), 0.0f);
}

TEST(PmVadsr2, ANaNGateWithLegatoOnLeavesTheNextGateFreeToTrigger)
{
    Vadsr2 v;
    v.set(legatoId, 1);
    v.set(attackId, 0.01f);
    // Any sum with a NaN in it is NaN, so a legato accumulator that took one in would never
    // compare as above or below the threshold again. The 100 zeros give it time to settle before
    // the real gate.
    const std::vector<float> out = v.play(steady(NAN, 5) + steady(0, 100) + steady(1, 50));
    EXPECT_EQ(v.object().getLegatoAccumulator(), 0.95f);
    // The gate rises at index 105, so this sample is well past the 10-sample attack.
    EXPECT_GT(out[104 + 20], 0.5f);
}

TEST(PmVadsr2, SwitchedOffItPassesGateAndOneAndHoldsTheEnvelope)
{
    Vadsr2 v;
    v.set(onOffId, 0);
    const std::vector<float> gate = steady(1, 10) + steady(0.05f, 10);
    // In port order: the envelope output is 0, the gate output is 1 or 0 depending on the 0.1
    // threshold (0.05 counts as off), and the third output is a constant 1.
    const std::vector<float> expected[] = {steady(0, 20), steady(1, 10) + steady(0, 10),
                                           steady(1, 20)};
    for (int port = 1; port <= 3; ++port)
        EXPECT_EQ(v.play(gate, 0.5f, port), expected[port - 1]) << port;
    EXPECT_TRUE(v.envelope().isIdle());
    EXPECT_EQ(v.envelope().value, 0.0f);
}

TEST(PmVadsr2, AcceptsTheStopQueryOnlyWhileIdle)
{
    Vadsr2 v;
    t_module *m = v.bench.m;
    // A new module is idle and accepts at once, before any block has run.
    EXPECT_EQ(m->accepts_message(m, 12), 1);
    EXPECT_EQ(m->accepts_message(m, 8), 0);
    v.set(attackId, 0.01f);
    v.set(releaseId, 0.01f);
    v.play(steady(1, 50));
    EXPECT_EQ(m->accepts_message(m, 12), 0);
    // The release takes 10 samples, so the 50 zeros are more than enough to bring the envelope
    // back to idle.
    v.play(steady(0, 50));
    EXPECT_EQ(m->accepts_message(m, 12), 1);
    // Five samples into a 10-sample attack, so the reset has a running envelope to clear.
    v.play(steady(1, 5));
    m->reset(m);
    EXPECT_EQ(m->accepts_message(m, 12), 1);
    EXPECT_EQ(v.envelope().value, 0.0f);
}

TEST(PmVadsr2, LoopModesAndTheSustainTimeAndReleaseSettings)
{
    // Loop modes 1 and 2 and free run hold the sustain segment at 0 and ignore the sustain time;
    // modes 0 and 3 let it through. Only modes 1 and 2 set loop points: segments 0 to 2, or 0 to
    // 4.
    struct Case
    {
        int loop;
        int freeRun;
        float sustainTimeAfterChange; // segment 2 after sustain_time is set to 5
        int loopStart, loopEnd;
    } cases[] = {
        {0, 0, 5.0f, -1, -1}, {1, 0, 0.0f, 0, 2},   {2, 0, 0.0f, 0, 4},
        {3, 0, 5.0f, -1, -1}, {0, 1, 0.0f, -1, -1},
    };
    for (const Case &c : cases)
    {
        Vadsr2 v;
        v.set(freeRunId, (float)c.freeRun);
        v.set(loopId, (float)c.loop);
        // Set last on purpose: the result shows whether the modes already chosen let a later
        // change reach segment 2.
        v.set(sustainTimeId, 5.0f);
        const SegmentEnvelope &e = v.envelope();
        EXPECT_NEAR(e.segment(2).time, c.sustainTimeAfterChange, 1e-4f) << c.loop << c.freeRun;
        EXPECT_EQ(e.loopStart, c.loopStart) << c.loop;
        EXPECT_EQ(e.loopEnd, c.loopEnd) << c.loop;
        EXPECT_EQ(e.freeRun, c.freeRun == 1);
    }

    // "ADR": a release change moves segment 3 only; segment 4 keeps the time of the loop choice.
    Vadsr2 adr;
    adr.set(releaseId, 0.5f);
    // Choosing this loop copies the release time of that moment, 0.5, into segment 4. The later
    // change to 2 therefore shows only in segment 3.
    adr.set(loopId, 2);
    adr.set(releaseId, 2.0f);
    EXPECT_NEAR(adr.envelope().segment(3).time, 2.0f, 1e-4f);
    EXPECT_NEAR(adr.envelope().segment(4).time, 0.5f, 1e-4f);

    // "Once": the gate's fall goes back up to full level over the attack time, then releases.
    Vadsr2 once;
    once.set(attackId, 0.01f);
    once.set(decayId, 0.01f);
    once.set(sustainId, 0.25f);
    once.set(releaseId, 0.02f);
    // Straight lines make the levels below plain arithmetic.
    once.set(linExpNotSavedId, 0); // every curve linear
    once.set(loopId, 3);
    const std::vector<float> out = once.play(steady(1, 100) + steady(0, 60));
    EXPECT_NEAR(out[99], 0.25f, 0.01f);
    // The gate falls at sample 100, and the climb from 0.25 to 1 takes 10 samples. Halfway it has
    // covered half of 0.75, which gives 0.625.
    EXPECT_NEAR(out[105], 0.25f + 0.75f * 0.5f, 0.02f);
    EXPECT_NEAR(out[111], 1.0f, 1e-5f);
    // Ten samples after the peak, the 20-sample release is half done; by sample 132 it has ended.
    EXPECT_NEAR(out[121], 0.5f, 1e-4f); // 20 samples of release
    EXPECT_EQ(out[132], 0.0f);
    EXPECT_TRUE(once.envelope().isIdle());
}

TEST(PmVadsr2, CurvesAmpModulationAndTheAllCurvesChoice)
{
    Vadsr2 v;
    RecordingListener listener;
    attach_listener(v.bench.m, &listener);
    v.set(linExpNotSavedId, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v.envelope().segment(i).curve, 0) << i;
    // The one choice is passed on as a change of each separate curve parameter, which the listener
    // sees in id order.
    EXPECT_EQ(listener.ids(), (std::vector<int>{8, 9, 10, 11}));
    for (const t_message &message : listener.messages)
        EXPECT_EQ(message.value.f, 0.0f);
    // A single curve can still be changed afterwards: id 8 reaches segment 0 and id 11 segment 3,
    // while segment 1 stays linear.
    v.set(linExpId, 1);
    v.set(linExpRId, 1);
    EXPECT_EQ(v.envelope().segment(0).curve, 1);
    EXPECT_EQ(v.envelope().segment(3).curve, 1);
    EXPECT_EQ(v.envelope().segment(1).curve, 0);

    // Modulation 1.0 (input 2 at 1.5) with amp_mod 1 doubles the attack's level.
    Vadsr2 mod;
    mod.set(ampModId, 1.0f);
    mod.set(attackId, 0.01f);
    // The 30 s decay keeps the level close to its peak, so sample 11, just after the attack, still
    // reads 2.
    mod.set(decayId, 30.0f);
    const std::vector<float> out = mod.play(steady(1, 12), 1.5f);
    EXPECT_NEAR(out[11], 2.0f, 1e-4f);
}

TEST(PmVadsr2, CreatedByNameRendersAndRoundTripsItsState)
{
    // Returns a synth whose graph feeds a gate node into the envelope. The module's address goes
    // out through `made`, so each synth needs a pointer of its own.
    auto build = [](t_module **made)
    {
        return TestSynth(
            [made](TestSynth &g)
            {
                register_lua_synth_extra_types(&g.repository);
                g.addType("gate", "test_node", node_args(0, 1, 1.0f).c_str());
                *made = g.addType("env", "pm_vadsr2", "");
                g.connect("gate", 1, "env", 1, false);
                return true;
            });
    };
    auto save = [](TestSynth &s)
    {
        std::ostringstream out;
        module_write_state_top(s.root(), &out);
        return out.str();
    };
    t_module *env = nullptr;
    TestSynth first = build(&env);
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(env, nullptr);
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = decayId;
    message.value.f = 0.25f;
    env->set_parameter(env, &message);
    // Collected as flags, so a failure is reported once instead of for every sample. The ten
    // blocks are 5,120 samples, just longer than the default attack of 0.1 s, or 4,410 samples.
    bool finite = true, sounding = false;
    for (int block = 0; block < 10; ++block)
    {
        first.render(nullptr, nullptr, 512, nullptr);
        for (int i = 0; i < 512; ++i)
        {
            finite = finite && isfinite(module_output(env, 1)[i]);
            sounding = sounding || module_output(env, 1)[i] > 0.5f;
        }
    }
    EXPECT_TRUE(finite);
    EXPECT_TRUE(sounding);
    const std::string text = save(first);
    EXPECT_NE(text.find("decay"), std::string::npos) << text;
    // This choice is left out of the saved text; the curves it sets are separate parameters.
    EXPECT_EQ(text.find("lin_exp_not_saved"), std::string::npos) << text;

    t_module *copy = nullptr;
    TestSynth second = build(&copy);
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    // The added line tries to set the unsaved choice from the text. Reading must ignore it: the
    // second synth saves the same text as the first, and the choice still answers its default 1.
    std::istringstream in(text + "env lin_exp_not_saved 0\n");
    module_read_state_unnamed(second.root(), &in);
    // Comparing the whole text covers every saved parameter, not only the decay that was changed.
    EXPECT_EQ(save(second), text);
    t_message reply{};
    ASSERT_EQ(module_query_parameter(copy, decayId, &reply), 0);
    EXPECT_FLOAT_EQ(reply.value.f, 0.25f);
    ASSERT_EQ(module_query_parameter(copy, linExpNotSavedId, &reply), 0);
    EXPECT_EQ(reply.value.f, 1.0f);
}
