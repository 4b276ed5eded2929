/*
 * Checks a mix control that turns one value into two gains, each with its own ramp. A setter
 * clamps the mix to the range from 0 to the maximum, derives both gain targets from it and starts
 * the ramps, while init and loading from text put the gains on their targets at once. The first
 * test pins the gain curve by itself, and the later ones rely on the same numbers when they read
 * the targets.
 */
#include "parameters/ConstantPowerMixParameter.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
// The ramp length of 48 comes back below as the remaining count after a change.
ConstantPowerMixParameter make(float maximum)
{
    ConstantPowerMixParameter p;
    p.init(1, 0.0f, maximum, 48, "mix");
    return p;
}

void expectTargets(const ConstantPowerMixParameter &p, float first, float second, const char *what)
{
    EXPECT_NEAR(p.getFirstGain().target, first, 1e-6f) << what;
    EXPECT_NEAR(p.getSecondGain().target, second, 1e-6f) << what;
}
} // namespace

TEST(ConstantPowerMixParameter, GainLaw)
{
    const struct
    {
        float mix, first, second;
    } law[] = {{0.0f, 0.9743092f, 0.0f},
               {0.25f, 0.9895f, 0.5328f},
               {0.5f, 0.8525207f, 0.8525207f},
               {0.75f, 0.5328f, 0.9895f},
               {1.0f, 0.0f, 0.9743092f}};
    for (const auto &c : law)
    {
        // The two gains read the same curve from opposite ends of 0 to 0.25. For mix 0.25 the
        // first is gain(0.1875) = 0.9895 and the second gain(0.0625) = 0.5328, so the curve peaks
        // before its end, where it is 0.9743.
        EXPECT_NEAR(ConstantPowerMixParameter::gain(0.25f - c.mix / 4.0f), c.first, 1e-4f) << c.mix;
        EXPECT_NEAR(ConstantPowerMixParameter::gain(c.mix / 4.0f), c.second, 1e-4f) << c.mix;
    }
    EXPECT_EQ(ConstantPowerMixParameter::gain(0.25f), 0.9743092f);
    EXPECT_EQ(ConstantPowerMixParameter::gain(0.0f), 0.0f);
}

TEST(ConstantPowerMixParameter, MidiAndPlainSettings)
{
    ConstantPowerMixParameter p = make(1.0f);
    EXPECT_EQ(p.getFirstGain().current, 0.9743092f);
    EXPECT_EQ(p.getSecondGain().current, 0.0f);
    EXPECT_EQ(p.getFirstGain().remaining, 0);

    p.setMidiValue(64);
    EXPECT_EQ(p.getValue(), 0.5f);
    expectTargets(p, 0.8525207f, 0.8525207f, "MIDI 64");
    EXPECT_EQ(p.getFirstGain().remaining, 48);
    p.setMidiValue(127);
    EXPECT_EQ(p.getValue(), 1.0f);
    expectTargets(p, 0.0f, 0.9743092f, "MIDI 127");
    p.setValue(0.5f);
    EXPECT_EQ(p.getMidiValueFloat(), 64.0f); // 63.5 read as the centre
    EXPECT_EQ(p.getMidiValue(), 64);
    p.setValue(-1.0f);
    EXPECT_EQ(p.getValue(), 0.0f);
    expectTargets(p, 0.9743092f, 0.0f, "value -1");
    p.setValue(NAN);
    EXPECT_EQ(p.getValue(), 0.0f);
    p.setMidiValueFloat(NAN);
    EXPECT_EQ(p.getMidiValueFloat(), 0.0f);

    // MIDI spans 0 to the maximum, not 0 to 1: 127 gives 0.5 here, and 0.8 is clamped to 0.5,
    // which reads back as 127.
    ConstantPowerMixParameter half = make(0.5f);
    half.setMidiValue(127);
    EXPECT_EQ(half.getValue(), 0.5f);
    half.setValue(0.8f);
    EXPECT_EQ(half.getValue(), 0.5f);
    EXPECT_EQ(half.getMidiValueFloat(), 127.0f);

    // With a maximum of 0 a position would be 0 / 0, so the MIDI face has to come out as 0 and not
    // NaN.
    ConstantPowerMixParameter none = make(0.0f);
    none.setValue(0.5f);
    EXPECT_EQ(none.getValue(), 0.0f);
    EXPECT_EQ(none.getMidiValueFloat(), 0.0f);
}

TEST(ConstantPowerMixParameter, LoadedMixJumpsAndTexts)
{
    ConstantPowerMixParameter p = make(1.0f);
    p.setValueString("0.5");
    EXPECT_EQ(p.getFirstGain().current, p.getFirstGain().target);
    EXPECT_NEAR(p.getFirstGain().current, 0.8525207f, 1e-6f);
    EXPECT_NEAR(p.getSecondGain().current, 0.8525207f, 1e-6f);
    EXPECT_EQ(p.getSecondGain().remaining, 0);
    EXPECT_EQ(p.getValueString(), "0.5");

    const struct
    {
        float mix;
        const char *text;
    } texts[] = {{0.5f, "50%"}, {0.123f, "12%"}, {1.0f, "1e+02%"}, {0.0f, "0%"}};
    for (const auto &c : texts)
    {
        p.setValue(c.mix);
        EXPECT_EQ(p.getDisplayText(), c.text) << c.mix;
    }

    EXPECT_EQ(p.getSmootherCount(), 2);
    auto copy = p.cloneAs(2, "copy");
    EXPECT_EQ(copy->getSmoother(0)->target, p.getSmoother(0)->target);
    // Index 7 lies past the two smoothers and still yields the second one.
    EXPECT_EQ(copy->getSmoother(7)->target, p.getSmoother(1)->target);
    EXPECT_EQ(copy->getSmoother(0)->remaining, p.getSmoother(0)->remaining);

    ConstantPowerMixParameter over;
    over.init(1, 2.0f, 1.0f, 0, "mix");
    EXPECT_EQ(over.getValue(), 1.0f);
    EXPECT_EQ(over.getSecondGain().current, 0.97430927f);
    // The value is clamped to 1, while the MIDI face follows the requested 2: 2 / 1 * 127 = 254.
    EXPECT_EQ(over.getMidiValueFloat(), 254.0f);
}
