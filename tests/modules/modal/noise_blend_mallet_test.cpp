// The noise-blend mallets qel_mallet and vd_mallet: the pulse and its gain at two rates, the noise
// balance each law sets, edges and trigger messages, the stiffness limits, switching off, the
// 28-character state lines and the creation texts they refuse.
#include "modules/modal/creators.h"
#include "tests/modules/modal/tone_power.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
enum
{
    STIFFNESS = 3,
    FORCE_TYPE = 4,
    NOISE_AMOUNT = 7,
    TRIGGER = 12,
    ON_OFF = 65535
};

t_module *make(bool vd, int rate)
{
    const std::string text = std::to_string(rate) + " 512 m";
    return vd ? create_vd_mallet(text.c_str()) : create_qel_mallet(text.c_str());
}

// Blocks of output after input 1 steps to 1 at the first sample (inputs 2 to 4 as set), with the
// random source seeded first.
std::vector<float> strike(ModuleBench &t, int blocks, unsigned seed = 1)
{
    srand(seed);
    std::vector<float> out;
    t.input(1, std::vector<float>(512, 1.0f));
    for (int b = 0; b < blocks; ++b)
    {
        t.process(512);
        out.insert(out.end(), t.out[0].begin(), t.out[0].end());
    }
    return out;
}

double sum(const std::vector<float> &v)
{
    double s = 0.0;
    for (float x : v)
        s += x;
    return s;
}

// The onsets of a stream of short pulses: samples rising above 1e-6 from below it.
std::vector<int> onsets(const std::vector<float> &out)
{
    std::vector<int> at;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] > 1e-6f && (i == 0 || out[i - 1] <= 1e-6f))
            at.push_back((int)i);
    return at;
}

// A long noiseless qel pulse (stiffness at its lower limit of 10 Hz) to measure the others by.
const char *const soft_pure = "stiffness 2 noise_amount -4";
} // namespace

TEST(NoiseBlendMallet, BothTypesGiveOnePulseAt44100AndVdTwiceTheGainAt88200)
{
    // Input 4 far below 0 with the most negative modulation puts both balances at 0.
    for (int rate : {44100, 88200})
    {
        std::vector<float> pulse[2];
        for (bool vd : {false, true})
        {
            ModuleBench t(make(vd, rate));
            load_text(t.m, "noise_amount_mod -3");
            t.input(4, std::vector<float>(512, 1e30f));
            pulse[vd] = strike(t, 1);
        }
        const float ratio = rate == 44100 ? 1.0f : 2.0f;
        EXPECT_GT(peak(pulse[0]), 0.01f);
        for (size_t i = 0; i < 512; ++i)
            ASSERT_NEAR(pulse[1][i], ratio * pulse[0][i], 1e-6f * peak(pulse[1]))
                << rate << " " << i;
    }
}

TEST(NoiseBlendMallet, EachLawSetsItsBalanceAtAnEdgeAndAtATriggerMessage)
{
    // Noise high-passed at 1 kHz hardly correlates with a pulse lasting thousands of samples, so
    // the pulse's sum scales by 1 - balance.
    ModuleBench reference(make(false, 44100));
    load_text(reference.m, soft_pure);
    const double pure = sum(strike(reference, 40));
    ASSERT_GT(pure, 1.0);
    const struct
    {
        bool vd;
        float amount;
        bool request;
        double balance;
    } cases[] = {
        {false, 0.0f, false, 0.25}, {false, 0.0f, true, 0.25},      {false, 4.0f, false, 0.954833},
        {false, 4.0f, true, 1.0},   {false, -4.0f, false, 0.0},     {true, 0.0f, false, 0.125},
        {true, 0.0f, true, 0.5},    {true, -4.0f, false, 0.000469},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(make(c.vd, 44100));
        load_text(t.m, "stiffness 2 noise_amount " + std::to_string(c.amount));
        std::vector<float> out;
        if (c.request)
        {
            EXPECT_EQ(t.set(TRIGGER, MESSAGE_MIDI_INT, 1), 0);
            srand(1);
            for (int b = 0; b < 40; ++b)
            {
                t.process(512);
                out.insert(out.end(), t.out[0].begin(), t.out[0].end());
            }
        }
        else
            out = strike(t, 40);
        EXPECT_NEAR(1.0 - sum(out) / pure, c.balance, 0.01)
            << c.vd << " " << c.amount << " " << c.request;
    }

    // At the balance 0 no noise is heard: another seed gives the same samples, unlike vd's.
    for (bool vd : {false, true})
    {
        ModuleBench a(make(vd, 44100)), b(make(vd, 44100));
        load_text(a.m, soft_pure);
        load_text(b.m, soft_pure);
        EXPECT_EQ(strike(a, 2, 1) == strike(b, 2, 7), !vd) << vd;
    }
}

TEST(NoiseBlendMallet, OneStrikePerEdgeAndPerTriggerMessageOfOneWhileOn)
{
    ModuleBench t(make(false, 44100));
    load_text(t.m, "stiffness 5000 noise_amount -4");
    // Short pulses: high, exactly 0.1 (neither strikes nor lowers the gate), high, low, high.
    std::vector<float> trig(512, 0.0f);
    for (int i = 0; i < 512; ++i)
        trig[i] = i < 100 ? 1.0f : (i < 200 ? 0.1f : (i < 300 ? 1.0f : (i < 400 ? 0.0f : 1.0f)));
    t.input(1, trig);
    t.process(512);
    EXPECT_EQ(onsets(t.out[0]), (std::vector<int>{0, 400}));

    const struct
    {
        int value;
        bool switched_off;
        bool strikes;
    } cases[] = {{1, false, true}, {2, false, false}, {1, true, false}};
    for (const auto &c : cases)
    {
        ModuleBench m(make(false, 44100));
        load_text(m.m, "stiffness 5000 noise_amount -4");
        if (c.switched_off)
            m.set(ON_OFF, MESSAGE_MIDI_INT, 0);
        m.set(TRIGGER, MESSAGE_MIDI_INT, (float)c.value);
        m.set(ON_OFF, MESSAGE_MIDI_INT, 1);
        m.process(512);
        EXPECT_EQ(onsets(m.out[0]), c.strikes ? std::vector<int>{0} : std::vector<int>{})
            << c.value << " " << c.switched_off;
    }
}

TEST(NoiseBlendMallet, TheStrikesStiffnessIsHeldTo10Through20000Hz)
{
    // 5000 Hz raised by 1.5 octaves per unit at input 3 = 2 asks for 40000 Hz; 2 Hz is below
    // the lower limit. Each row strikes like its first neighbour and unlike its second.
    const char *const rows[][3] = {
        {"stiffness 5000 stiffness_mod 1.5", "stiffness 20000", "stiffness 19000"},
        {"stiffness 2", "stiffness 10", "stiffness 12"},
    };
    for (const auto &row : rows)
    {
        std::vector<float> pulses[3];
        for (int k = 0; k < 3; ++k)
        {
            ModuleBench t(make(false, 44100));
            load_text(t.m, std::string(row[k]) + " noise_amount -4");
            t.input(3, std::vector<float>(512, 2.0f));
            pulses[k] = strike(t, 1);
        }
        EXPECT_EQ(pulses[0], pulses[1]) << row[0];
        EXPECT_NE(pulses[1], pulses[2]) << row[0];
    }
}

// A strength far beyond float range, or a stiffness message that drives the plain value to 0,
// would leave the pulse filter at infinity or NaN for good.
TEST(NoiseBlendMallet, ValuesFarOutsideTheirRangesLeaveThePulseFilterFinite)
{
    ModuleBench t(make(false, 44100));
    load_text(t.m, "strenght_mod 3 noise_amount -4");
    t.input(2, std::vector<float>(512, 1000.0f));
    for (float v : strike(t, 1))
        ASSERT_TRUE(isfinite(v));
    t.input(1, std::vector<float>(512, 0.0f));
    t.process(512);
    t.input(2, std::vector<float>(512, 0.0f));
    EXPECT_GT(peak(strike(t, 1)), 0.01f); // and the next strike sounds

    ModuleBench soft(make(false, 44100));
    soft.set(STIFFNESS, MESSAGE_MIDI_FLOAT, -1.0e9f);
    soft.m->reset(soft.m);
    soft.process(512);
    for (float v : soft.out[0])
        ASSERT_TRUE(isfinite(v));
}

TEST(NoiseBlendMallet, SwitchedOffItClearsTheOutputOnceAndALoadedOffStaysOff)
{
    ModuleBench t(make(true, 44100));
    t.input(1, std::vector<float>(512, 1.0f));
    t.set(ON_OFF, MESSAGE_MIDI_INT, 0);
    t.process(64);
    EXPECT_EQ(t.out[0], std::vector<float>(512, 0.0f));
    t.out[0].assign(512, 7.0f);
    t.process(512);
    EXPECT_EQ(t.out[0], std::vector<float>(512, 7.0f));
    EXPECT_EQ(t.get(ON_OFF).second.value.i, 0);

    ModuleBench loaded(make(true, 44100));
    load_text(loaded.m, "module_on_off 0");
    loaded.input(1, std::vector<float>(512, 1.0f));
    loaded.process(512);
    EXPECT_EQ(loaded.out[0], std::vector<float>(512, 0.0f));
    EXPECT_EQ(loaded.get(ON_OFF).second.value.i, 0);
    EXPECT_NE(saved_text(loaded.m).find(" module_on_off              0\n"), std::string::npos);
}

TEST(NoiseBlendMallet, MessagesAndReports)
{
    ModuleBench t(make(false, 44100));
    t.set(STIFFNESS, MESSAGE_MIDI_INT, 64);
    t.set(FORCE_TYPE, MESSAGE_MIDI_FLOAT, 5.7f); // the integer kind holds it to its 2 steps
    t.set(NOISE_AMOUNT, MESSAGE_MIDI_INT, 100);
    t.set(NOISE_AMOUNT, MESSAGE_MIDI_FLOAT, NAN); // ignored
    EXPECT_EQ(t.get(STIFFNESS).first, 0);
    EXPECT_EQ(answer(t, STIFFNESS), 64);
    EXPECT_EQ(answer(t, FORCE_TYPE), 2);
    EXPECT_EQ(answer(t, NOISE_AMOUNT), 100);
    EXPECT_EQ(answer(t, TRIGGER), 0);
    EXPECT_EQ(answer(t, ON_OFF), 1);
    EXPECT_EQ(t.get(13).first, 1);
    EXPECT_EQ(t.get(0).first, 1);
}

TEST(NoiseBlendMallet, TwelveStateLinesRoundTripAndBadLoadedValuesAreIgnored)
{
    ModuleBench t(make(false, 44100));
    const std::string fresh = saved_text(t.m);
    EXPECT_EQ(fresh, " strenght                   0.1\n"
                     " strenght_mod               0\n"
                     " stiffness                  500\n"
                     " force_type                 0\n"
                     " stiffness_emphasis         1\n"
                     " stiffness_mod              0\n"
                     " noise_amount               0\n"
                     " noise_frequency            1000\n"
                     " noise_type                 0\n"
                     " noise_emphasis             1\n"
                     " noise_amount_mod           0\n"
                     " module_on_off              1\n");
    // Zero and negative frequencies (the pulse design divides by them), and values that are no
    // number, keep what was there; an integer kind rounds and holds to 0 ... 2.
    load_text(t.m, "stiffness 0 noise_frequency -5 strenght nan noise_amount inf force_type 1.6 "
                   "noise_type 9 unknown 3 strenght_mod 0.5");
    const std::string text = saved_text(t.m);
    EXPECT_NE(text.find(" stiffness                  500\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" noise_frequency            1000\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" strenght                   0.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" noise_amount               0\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" force_type                 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" noise_type                 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" strenght_mod               0.5\n"), std::string::npos) << text;

    ModuleBench copy(make(false, 44100));
    RecordingListener listener;
    attach_listener(copy.m, &listener);
    std::string pairs;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find('\n', at);
        pairs += text.substr(at, end - at) + " ";
        at = end + 1;
    }
    load_text(copy.m, pairs);
    EXPECT_EQ(saved_text(copy.m), text);
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 65535, 12}));
}

TEST(NoiseBlendMallet, TextsThatDoNotParseOrHaveNoRateGiveNoModule)
{
    for (const char *text : {"", "44100 512", "0 512 m", "-44100 512 m", "nan 512 m", "x 512 m"})
    {
        EXPECT_EQ(create_qel_mallet(text), nullptr) << text;
        EXPECT_EQ(create_vd_mallet(text), nullptr) << text;
    }
    EXPECT_EQ(create_qel_mallet(nullptr), nullptr);
}
