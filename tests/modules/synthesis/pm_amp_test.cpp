// The voice amplifier: its fresh level, the settled gains and pan law, the control tick spacing of
// both types, modulation, switching off, the idle callback, reset and gain targets that are no
// number.
#include "modular/module_parameters.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Amp
{
    explicit Amp(t_module *m) : b(m) {}

    // Holds input k (1-based) at the value for the following renders.
    void hold(int k, float v)
    {
        std::fill(b.in[(size_t)k - 1].begin(), b.in[(size_t)k - 1].end(), v);
    }
    // Renders n samples in blocks of at most 512; left and right keep the whole run.
    void render(int n)
    {
        left.clear();
        right.clear();
        for (int done = 0; done < n; done += 512)
        {
            const int k = std::min(512, n - done);
            b.process(k);
            left.insert(left.end(), b.out[0].begin(), b.out[0].begin() + k);
            right.insert(right.end(), b.out[1].begin(), b.out[1].begin() + k);
        }
    }
    // Level 1, envelope 1, signal 1: the textbook set-up.
    void unity()
    {
        b.set(1, MESSAGE_VALUE, 1.0f);
        hold(1, 1.0f);
        hold(3, 1.0f);
    }

    ModuleBench b;
    std::vector<float> left, right;
};

// 40 level ticks of 101 samples and the last gain glide, with room to spare.
const int settle = 5000;

} // namespace

TEST(PmAmp, FreshAmpHasLevelZeroAndIsSilent)
{
    Amp a(create_pm_amp("44100 512 amp"));
    ASSERT_NE(a.b.m, nullptr);
    EXPECT_STREQ(a.b.m->type_name, "pm_amp");
    EXPECT_STREQ(a.b.m->name, "amp");
    EXPECT_EQ(a.b.m->num_inputs, 7);
    EXPECT_EQ(a.b.m->num_outputs, 2);
    // Level 0 lies below its curve (0.01 to 2); its MIDI face is the bottom of the scale.
    EXPECT_EQ(a.b.get(1).second.value.f, 0.0f);
    t_message plain{};
    ASSERT_EQ(module_query_parameter(a.b.m, 1, &plain), 0);
    EXPECT_EQ(plain.value.f, 0.0f);
    std::ostringstream saved;
    a.b.m->save_state(a.b.m, saved, "");
    EXPECT_NE(saved.str().find(" level 0\n"), std::string::npos) << saved.str();
    std::istringstream again(saved.str() + "}\n");
    a.b.m->load_state(a.b.m, again);
    EXPECT_EQ(a.b.get(1).second.value.f, 0.0f); // a state that holds it keeps that face

    a.hold(1, 1.0f);
    a.hold(3, 1.0f);
    a.render(settle);
    EXPECT_EQ(*std::max_element(a.left.begin(), a.left.end()), 0.0f);
    EXPECT_EQ(*std::max_element(a.right.begin(), a.right.end()), 0.0f);

    a.b.set(1, MESSAGE_MIDI_INT, 127); // the curve's top
    EXPECT_FLOAT_EQ(a.b.get(1).second.value.f, 127.0f);
    ASSERT_EQ(module_query_parameter(a.b.m, 1, &plain), 0);
    EXPECT_NEAR(plain.value.f, 2.0f, 1e-5f);
}

TEST(PmAmp, ParametersInRegistrationOrderWithTheirAutoModulators)
{
    Amp a(create_pm_amp("44100 512 amp"));
    std::vector<int> ids;
    for (t_param_node *node = a.b.m->params->first; node != nullptr; node = node->next)
        ids.push_back(node->parameter->getIndex());
    EXPECT_EQ(ids, (std::vector<int>{65535, 1, 2744, 2, 3, 4, 5, 6, 7, 8, 2751, 9, 10, 11, 12, 13,
                                     14, 15, 16}));
}

TEST(PmAmp, SettledGainsFollowThePanLawAndTheEnvelopeSquared)
{
    struct Case
    {
        float pan, env;
        float left, right; // times input 1
    } cases[] = {{0.5f, 1.0f, 0.71864f, 0.71864f},
                 {0.5f, 0.5f, 0.25f * 0.71864f, 0.25f * 0.71864f},
                 {0.0f, 1.0f, 0.99984f, 0.0f},
                 {1.0f, 1.0f, 0.0f, 0.99984f}};
    for (const Case &c : cases)
    {
        Amp a(create_pm_amp("44100 512 amp"));
        a.unity();
        a.b.set(8, MESSAGE_VALUE, c.pan);
        a.b.set(4, MESSAGE_VALUE, c.env);
        a.hold(1, 0.5f);
        a.render(settle);
        EXPECT_NEAR(a.left.back(), 0.5f * c.left, 1e-5f) << c.pan << ' ' << c.env;
        EXPECT_NEAR(a.right.back(), 0.5f * c.right, 1e-5f) << c.pan << ' ' << c.env;
    }
}

TEST(PmAmp, ModulationInputsScaleAndPlaceTheGain)
{
    // At pan 0.5 each channel is the gain times 0.71864 once settled.
    const float centre = 0.71864f;
    struct Case
    {
        const char *what;
        int id;   // the amount's parameter
        int inv;  // its inversion switch, or 0
        int port; // the modulating input, held at 1
        float amount;
        float left, right;
    } cases[] = {
        {"keyboard", 2, 0, 2, 0.5f, centre * expf(0.5f), centre * expf(0.5f)},
        {"keyboard inverted", 2, 3, 2, 0.5f, centre * expf(-0.5f), centre * expf(-0.5f)},
        {"lfo", 6, 0, 4, 0.5f, centre * 1.5f, centre * 1.5f},
        {"lfo inverted", 6, 7, 4, 0.5f, centre * 0.5f, centre * 0.5f},
        {"lfo modulator", 15, 0, 4, 0.25f, centre * 1.25f, centre * 1.25f},
        {"pan envelope", 11, 0, 6, 1.0f, 0.0f, 0.99984f},
        {"pan envelope inverted", 11, 12, 6, 1.0f, 0.99984f, 0.0f},
        {"pan keyboard clamped", 9, 0, 5, 1.0f, 0.0f, 0.99984f},
        {"pan lfo", 13, 0, 7, 1.0f, 0.0f, 0.99984f},
        {"pan lfo modulator clamped", 16, 0, 7, 5.0f, 0.0f, 0.99984f},
        {"envelope inversion changes nothing", 4, 5, 3, 1.0f, centre, centre},
    };
    for (const Case &c : cases)
    {
        Amp a(create_pm_amp("44100 512 amp"));
        a.unity();
        a.b.set(c.id, MESSAGE_VALUE, c.amount);
        if (c.inv != 0)
            a.b.set(c.inv, MESSAGE_MIDI_INT, 1);
        a.hold(c.port, c.port == 5 ? 3.0f : 1.0f); // keyboard pan: 3 x 1 clamped to 1
        a.render(settle);
        EXPECT_NEAR(a.left.back(), c.left, 1e-4f) << c.what;
        EXPECT_NEAR(a.right.back(), c.right, 1e-4f) << c.what;
    }
}

TEST(PmAmp, GainsChangeOnControlTicksEveryIntervalPlusOneSamples)
{
    // While the level ramp climbs, each glide lands one sample before the next tick: the output
    // holds for one sample once a period.
    struct Case
    {
        t_module *(*create)(const char *);
        const char *text;
        int period;
    } cases[] = {{create_pm_amp, "44100 512 a", 101},
                 {create_pm_amp, "48000 512 a", 109},
                 {create_pm_amp_kp8, "44100 512 a", 45},
                 {create_pm_amp_kp8, "48000 512 a", 49}};
    for (const Case &c : cases)
    {
        Amp a(c.create(c.text));
        a.unity();
        a.render(10 * c.period + 2);
        std::vector<int> holds;
        for (int i = 1; i + 1 < (int)a.left.size(); ++i)
            if (a.left[(size_t)i] == a.left[(size_t)i + 1])
                holds.push_back(i);
        std::vector<int> expected;
        for (int k = 1; k <= 10; ++k)
            expected.push_back(k * c.period - 1);
        EXPECT_EQ(holds, expected) << c.text << " period " << c.period;
        EXPECT_EQ(a.left[0], 0.0f); // the first tick is the first sample; the glide starts after
        EXPECT_GT(a.left[1], 0.0f);
    }
}

TEST(PmAmp, SwitchedOffWritesZerosOnce)
{
    Amp a(create_pm_amp("44100 512 amp"));
    a.unity();
    a.render(settle);
    a.b.set(65535, MESSAGE_MIDI_INT, 0);
    a.render(256);
    EXPECT_EQ(a.left, std::vector<float>(256, 0.0f));
    EXPECT_EQ(a.right, std::vector<float>(256, 0.0f));
    for (auto &out : a.b.out)
        std::fill(out.begin(), out.end(), 5.0f);
    a.b.process(256); // the zeros are there already
    a.b.process(128);
    EXPECT_EQ(a.b.out[0][0], 5.0f);
    EXPECT_EQ(a.b.out[1][255], 5.0f);
    a.b.process(512);
    EXPECT_EQ(a.b.out[0][511], 0.0f);
    EXPECT_EQ(a.b.out[1][300], 0.0f);

    a.b.set(65535, MESSAGE_MIDI_INT, 1); // on again: the gains were kept
    a.render(8);
    EXPECT_NEAR(a.left[0], 0.71864f, 1e-5f);
}

TEST(PmAmp, IdleCallbackZeroesTheOutputsOnceAfterProcessing)
{
    Amp a(create_pm_amp("44100 512 amp"));
    a.unity();
    a.render(settle);
    EXPECT_GT(a.b.out[0][511], 0.7f);
    a.b.m->process_idle(a.b.m, 64); // all 512, whatever the block
    EXPECT_EQ(a.b.out[0], std::vector<float>(512, 0.0f));
    EXPECT_EQ(a.b.out[1], std::vector<float>(512, 0.0f));
    for (auto &out : a.b.out)
        std::fill(out.begin(), out.end(), 5.0f);
    a.b.m->process_idle(a.b.m, 64);
    EXPECT_EQ(a.b.out[0][0], 5.0f);
    EXPECT_EQ(a.b.out[1][511], 5.0f);
    a.b.process(16);
    a.b.m->process_idle(a.b.m, 16);
    EXPECT_EQ(a.b.out[0][511], 0.0f);

    Amp fresh(create_pm_amp("44100 512 amp")); // a new amp has outputs to clear too
    fresh.b.m->process_idle(fresh.b.m, 16);
    EXPECT_EQ(fresh.b.out[0][0], 0.0f);
}

TEST(PmAmp, ResetStartsTheGainsFromZeroAtTheNextSample)
{
    Amp a(create_pm_amp_kp8("44100 512 amp"));
    a.unity();
    a.render(settle);
    a.b.m->reset(a.b.m);
    a.render(50);
    EXPECT_EQ(a.left[0], 0.0f);
    // The level ramp starts at the level already: one 44-sample glide to the full gain.
    EXPECT_NEAR(a.left[22], 0.5f * 0.71864f, 1e-4f);
    EXPECT_NEAR(a.left[44], 0.71864f, 1e-5f);
}

TEST(PmAmp, GainTargetsThatAreNoNumberAreNotTaken)
{
    struct Case
    {
        const char *what;
        int id; // set to `amount`
        float amount;
        int port; // held at `input`
        float input;
    } cases[] = {{"lfo modulator at the top of its range", 15, 1.7e38f, 4, 10.0f},
                 {"lfo modulator at the bottom of its range", 15, -1.7e38f, 4, 10.0f},
                 {"level auto-modulator", 2744, 1e30f, 4, 0.0f},
                 {"keyboard input", 2, 1.0f, 2, 1e30f}};
    for (const Case &c : cases)
    {
        Amp a(create_pm_amp_kp8("44100 512 amp"));
        a.unity();
        a.render(settle);
        a.b.set(c.id, MESSAGE_VALUE, c.amount);
        a.hold(c.port, c.input);
        a.render(settle);
        for (size_t i = 0; i < a.left.size(); ++i)
        {
            ASSERT_TRUE(isfinite(a.left[i]) && isfinite(a.right[i])) << c.what << " at " << i;
        }
        EXPECT_NEAR(a.left.back(), 0.71864f, 1e-5f) << c.what; // the last finite gain stays
        a.b.set(c.id, MESSAGE_VALUE, 0.0f);
        a.hold(c.port, 0.0f);
        a.hold(3, 0.5f); // and the gains follow again once the targets are numbers
        a.render(settle);
        EXPECT_NEAR(a.left.back(), 0.5f * 0.71864f, 1e-5f) << c.what;
    }
}

TEST(PmAmp, MalformedCreationTextsGiveNoModule)
{
    for (const char *text : {"", "44100", "44100 512", "fast 512 amp", "nan 512 amp"})
    {
        EXPECT_EQ(create_pm_amp(text), nullptr) << '"' << text << '"';
        EXPECT_EQ(create_pm_amp_kp8(text), nullptr) << '"' << text << '"';
    }
    EXPECT_EQ(create_pm_amp(nullptr), nullptr);
}
