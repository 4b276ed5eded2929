// The QEL choruses: dry paths, spread, the voices' delays heard through an impulse, the start at
// 20.2 ms, the delay reports and modulation inputs that are no numbers.
#include "modular/module_parameters.h"
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{

// One creator under test, so a test can loop over every variant instead of repeating itself; the
// name only labels failure messages.
struct ChorusType
{
    const char *name;
    t_module *(*create)(const char *);
    // Also the zero-based index of the modulation port, since that input follows the audio inputs.
    int audio_inputs;
};

const ChorusType choruses[] = {{"qel_chorus", create_qel_chorus, 1},
                               {"qel_stereo_chorus", create_qel_stereo_chorus, 1},
                               {"qel_stst_chorus", create_qel_stst_chorus, 2},
                               {"unity_gain", create_qel_stst_chorus_unity_gain, 2}};

// The inputs of a chorus: audio on its audio inputs, `modulation` on the last.
std::vector<std::vector<float>> chorus_inputs(const ModuleBench &b, int audio_inputs,
                                              const std::vector<float> &audio,
                                              const std::vector<float> &modulation)
{
    // Every port first gets a copy of the audio, then the modulation port is overwritten. With two
    // audio inputs, ports 0 and 1 keep the audio and port 2 takes the modulation.
    std::vector<std::vector<float>> inputs((size_t)b.m->num_inputs, audio);
    inputs[(size_t)audio_inputs] = modulation;
    return inputs;
}

// `at` must be below `n`, as nothing checks the index.
std::vector<float> impulse(size_t n, size_t at)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// Centre of the response in out[from, to) as a lag from `at`.
double centroid(const std::vector<float> &out, size_t at, size_t from, size_t to)
{
    // The mean lag weighted by sample value, which resolves delays finer than one sample. The
    // window must hold a single voice and start no earlier than `at`, because i - at is unsigned.
    // A silent window gives 0/0, a NaN that fails EXPECT_NEAR.
    double sum = 0.0, moment = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        sum += out[i];
        moment += out[i] * (double)(i - at);
    }
    return moment / sum;
}

} // namespace

TEST(QelChorus, MixZeroGivesTheDryInputsScaledByTheVariant)
{
    // Indexed in step with `choruses`, so both lists must keep the same order.
    const float dry_scale[] = {1.0f, 0.7f, 0.7f, 1.0f};
    for (size_t t = 0; t < 4; ++t)
    {
        ModuleBench b(choruses[t].create("44100 512 chorus"));
        ASSERT_NE(b.m, nullptr);
        // Mix is left at its default of 0, while full depth, four voices and a 3 Hz modulation
        // keep the wet side busy. The exact comparison below then fails if any of it leaks into
        // the dry path.
        load_lines(b.m, " depth 1\n two_four 1\n");
        const std::vector<float> audio = sine(440.0, 44100.0, 3000, 0.8);
        const auto out =
            run(b, chorus_inputs(b, choruses[t].audio_inputs, audio, sine(3.0, 44100.0, 3000)));
        for (const std::vector<float> &o : out)
            for (size_t i = 0; i < audio.size(); ++i)
                ASSERT_EQ(o[i], dry_scale[t] * audio[i]) << choruses[t].name << ' ' << i;
    }
}

TEST(QelChorus, SpreadZeroSendsOneVoiceSumToBothOutputs)
{
    // Delay 10 ms at 44.1 kHz: D = 440.5, voice 1 on row 32 hears the impulse at exactly 441.
    const struct
    {
        t_module *(*create)(const char *);
        float voice_gain; // 0.5 x A, the line scaled by 1.4 in the stereo-input form
    } cases[] = {{create_qel_stereo_chorus, 0.5f * 0.7071068f},
                 {create_qel_stst_chorus, 1.4f * 0.5f * 0.7071068f}};
    for (const auto &c : cases)
    {
        ModuleBench b(c.create("44100 512 chorus"));
        load_lines(b.m, " mix 1\n");
        const std::vector<float> pulse = impulse(4096, 2000);
        std::vector<std::vector<float>> inputs((size_t)b.m->num_inputs, pulse);
        // The pulse was copied to every port, so the modulation port, the last, is silenced again.
        inputs.back().assign(4096, 0.0f);
        const auto out = run(b, inputs);
        for (size_t i = 0; i < 4096; ++i)
            ASSERT_NEAR(out[0][i], out[1][i], 1e-6f) << i;
        // 2441 is the pulse at 2000 plus the delay of 441 samples. The expected values are about
        // 0.3536 for one audio input and 0.4950 for two.
        EXPECT_NEAR(out[0][2441], c.voice_gain, 1e-6f);
    }
}

TEST(QelChorus, DepthZeroHoldsTheVoicesAtTheirMultiplesOfTheBaseDelay)
{
    // Spread 1: voices 1 and 3 (left line) reach output 1 alone, 2 and 4 (right line) output 2.
    const double D = 440.5;
    // Each window surrounds just one voice's arrival. For factor 1.3 the lag is 1.3 x 440.5 + 0.5
    // = 573.15, so the response centres on 2573.15, inside 2560 to 2590.
    const struct
    {
        int input, output;
        double factor;
        size_t from, to;
    } voices[] = {{0, 0, 1.0, 2430, 2450},
                  {1, 1, 1.3, 2560, 2590},
                  {0, 0, 1.7, 2740, 2760},
                  {1, 1, 2.2, 2960, 2980}};
    for (const auto &v : voices)
    {
        ModuleBench b(create_qel_stst_chorus("44100 512 chorus"));
        load_lines(b.m, " two_four 1\n mix 1\n spread 1\n");
        std::vector<std::vector<float>> inputs(3, std::vector<float>(4096, 0.0f));
        // Only one audio input carries the pulse, so a voice fed from the other line leaves its
        // window without a response.
        inputs[(size_t)v.input][2000] = 1.0f;
        const auto out = run(b, inputs);
        // The tolerance is one row, 1/64 of a sample, the finest step between fractional delays.
        EXPECT_NEAR(centroid(out[(size_t)v.output], 2000, v.from, v.to), v.factor * D + 0.5,
                    1.0 / 64.0)
            << v.factor;
    }
}

TEST(QelChorus, VoicesStartAtTwentyPointTwoMillisecondsAndSlewToTheDelay)
{
    // D starts at 0.0202 x 44100 - 0.5 = 890.32 (890, row 20) and falls to 440.5 reading two
    // samples per sample: voice 1 meets an impulse at sample 0 at sample 445, through the middle
    // weight of row 20, 1 - (20/64 - 0.5)^2.
    ModuleBench b(create_qel_chorus("44100 512 chorus"));
    load_lines(b.m, " mix 1\n");
    const auto out = run(b, {impulse(1024, 0), std::vector<float>(1024, 0.0f)})[0];
    // Voices starting directly at 10 ms would answer at sample 441 and fail here, so this loop
    // pins the longer starting delay as well as the slew.
    for (size_t i = 1; i < 445; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(out[445], 0.5f * 0.96484375f);
}

TEST(QelChorus, FourVoicesOfTheMonoChorusKeepTheFactorOneHalf)
{
    // Each voice hears a constant input at 1; two voices give 1, four give 2.
    for (int four = 0; four <= 1; ++four)
    {
        ModuleBench b(create_qel_chorus("44100 512 chorus"));
        load_lines(b.m, " mix 1\n two_four " + std::to_string(four) + "\n");
        // The run is long enough for the slew to end and the longest voice, 2.2 x 440.5 = 969
        // samples, to fill with the constant; only the last sample is compared.
        const auto out =
            run(b, {std::vector<float>(6000, 1.0f), std::vector<float>(6000, 0.0f)})[0];
        EXPECT_NEAR(out.back(), four != 0 ? 2.0f : 1.0f, 1e-5f) << four;
    }
}

TEST(QelChorus, ReportsTheDelayAtTheFirstTickAndEachWholeMillisecondOfAGlide)
{
    // The mono form posts its delay under another id than the three stereo ones.
    const struct
    {
        t_module *(*create)(const char *);
        int id;
    } cases[] = {{create_qel_chorus, 5},
                 {create_qel_stereo_chorus, 10},
                 {create_qel_stst_chorus, 10},
                 {create_qel_stst_chorus_unity_gain, 10}};
    for (const auto &c : cases)
    {
        ModuleBench b(c.create("44100 512 chorus"));
        RecordingListener listener;
        attach_listener(b.m, &listener);
        // A single sample is enough to reach the first tick, which must post the default 10 ms
        // exactly once.
        b.process(1);
        ASSERT_EQ(listener.messages.size(), 1u);
        EXPECT_EQ(listener.messages[0].id, c.id);
        EXPECT_EQ(listener.messages[0].value.i, 10);
        b.set(1, MESSAGE_VALUE, 14.0f); // a message glides over 400 ticks
        // Nine blocks make 4608 samples, enough for the glide to arrive at 14.
        for (int k = 0; k < 9; ++k)
            b.process(512);
        std::vector<int> values;
        for (const t_message &m : listener.messages)
            values.push_back(m.value.i);
        // The whole list is compared, so a millisecond posted twice fails just as a skipped one
        // does.
        EXPECT_EQ(values, (std::vector<int>{10, 11, 12, 13, 14}));
    }
}

TEST(QelChorus, TheStereoInputFormsSaveAsTheStereoChorusAndOnlyTheyModulate)
{
    const struct
    {
        t_module *(*create)(const char *);
        const char *type;
        std::vector<int> ids;
    } cases[] = {{create_qel_chorus, "qel_chorus", {1, 2, 3, 4}},
                 {create_qel_stereo_chorus, "qel_stereo_chorus", {1, 2, 3, 4, 5}},
                 {create_qel_stst_chorus, "qel_stereo_chorus", {1, 2, 3, 4, 5, 2746, 2747, 2748}},
                 {create_qel_stst_chorus_unity_gain,
                  "qel_stereo_chorus",
                  {1, 2, 3, 4, 5, 2746, 2747, 2748}}};
    for (const auto &c : cases)
    {
        ModuleBench b(c.create("44100 512 chorus"));
        EXPECT_STREQ(b.m->type_name, c.type);
        std::vector<int> ids;
        // Probing ids in ascending order yields a sorted list that compares directly. The bound
        // must stay above 2748, the highest id expected.
        for (int id = 0; id < 3000; ++id)
            if (module_find_parameter(b.m, id) != nullptr)
                ids.push_back(id);
        EXPECT_EQ(ids, c.ids) << c.type;
    }
    // The mix's auto-modulator opens the wet path: a constant input comes through the voices.
    ModuleBench b(create_qel_stst_chorus_unity_gain("44100 512 chorus"));
    // An auto-modulator's id is its parameter's id plus 2743, so 2746 to 2748 belong to parameters
    // 3 to 5.
    b.set(5 + 2743, MESSAGE_VALUE, 1.0f);
    const auto out = run(b, {std::vector<float>(4096, 1.0f), std::vector<float>(4096, 1.0f),
                             std::vector<float>(4096, 0.0f)});
    // Spread 0, two voices: (A + B) x 1.4 x 0.7142857 = 1.4142136.
    EXPECT_NEAR(out[0].back(), 1.4142136f, 1e-4f);
}

TEST(QelChorus, ModulationThatIsNoNumberPlaysAsNone)
{
    for (const ChorusType &t : choruses)
    {
        std::vector<std::vector<float>> outs[2];
        const float modulation[2] = {0.0f, NAN};
        for (int k = 0; k < 2; ++k)
        {
            ModuleBench b(t.create("44100 512 chorus"));
            load_lines(b.m, " depth 1\n mix 0.5\n two_four 1\n");
            std::vector<float> mod(3000, modulation[k]);
            // Both runs get the infinity, so they differ only in zero against NaN elsewhere.
            mod[100] = INFINITY;
            outs[k] = run(b, chorus_inputs(b, t.audio_inputs, sine(300.0, 44100.0, 3000), mod));
        }
        // This also rules out NaN in the output, because a NaN never equals itself and would make
        // the vectors differ.
        EXPECT_EQ(outs[0], outs[1]) << t.name;
    }
}

TEST(QelChorus, ResetClearsTheLinesAndTheVoices)
{
    for (const ChorusType &t : choruses)
    {
        ModuleBench b(t.create("44100 512 chorus"));
        load_lines(b.m, " mix 1\n two_four 1\n");
        // 3000 samples of ones outlast the longest delay, so the lines are full before the reset.
        run(b, chorus_inputs(b, t.audio_inputs, std::vector<float>(3000, 1.0f),
                             std::vector<float>(3000, 0.0f)));
        b.m->reset(b.m);
        // 400 samples is shorter than the shortest settled delay of 440.5, so the voices still
        // read from before the reset and anything left in the lines would be heard.
        const auto out = run(b, chorus_inputs(b, t.audio_inputs, std::vector<float>(400, 0.0f),
                                              std::vector<float>(400, 0.0f)));
        for (const std::vector<float> &o : out)
            EXPECT_EQ(peak_from(o, 0), 0.0f) << t.name;
    }
}
