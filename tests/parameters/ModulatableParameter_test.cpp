/*
 * Checks a wrapper that gives any parameter type a companion parameter for modulation.
 * prepareAutoModulator() sets the companion up, names it after the parameter and returns it. If
 * the wrapped parameter is smoothed, the companion takes over its ramp length and its ramp is
 * listed as an extra smoother; otherwise it changes at once and no smoother is added. The two
 * settings stay separate, so changing one leaves the other's target alone.
 */
#include "parameters/DirectParameter.h"
#include "parameters/LinearIntParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/SmoothParameter_T.h"

#include <gtest/gtest.h>

TEST(ModulatableParameter, CompanionOfAParameterWithoutSmoother)
{
    ModulatableParameter<DirectParameter> p;
    p.index = 5;
    p.name = "cutoff";
    p.maximum = 1.0f;
    Parameter &face = p;
    EXPECT_EQ(face.getSmootherCount(), 0);

    // Callers may hold just a Parameter, so the interface has to be reachable from it by a cast
    // across the wrapper's base classes.
    auto *interface = dynamic_cast<ModulatableParameterInterface *>(&face);
    ASSERT_NE(interface, nullptr);
    Parameter &companion = interface->prepareAutoModulator();
    EXPECT_EQ(companion.getIndex(), 2748);
    EXPECT_STREQ(companion.getName(), "cutoff_auto_modulator");
    EXPECT_EQ(companion.getValue(), 0.0f);
    EXPECT_EQ(p.autoModulator.ramp.rampLength, 0);
    EXPECT_TRUE(p.autoModulator.changed);
    EXPECT_TRUE(p.modulatorRegistered);
    EXPECT_FALSE(p.wrappedSmoothed);
    // The companion does own a ramp object, but with length 0 there is nothing to step, so it is
    // not counted.
    EXPECT_EQ(face.getSmootherCount(), 0);

    // Without a ramp, a modulation value applies at once; the range is effectively unbounded.
    companion.setValue(0.3f);
    EXPECT_EQ(companion.getValue(), 0.3f);
    companion.setValue(3e38f);
    EXPECT_EQ(companion.getValue(), 1.7e38f);
    EXPECT_EQ(interface->getModulatedParameter(), &face);

    // Registering again puts the companion back to 0.
    interface->prepareAutoModulator();
    EXPECT_EQ(companion.getValue(), 0.0f);
}

TEST(ModulatableParameter, CompanionOfASmoothedParameterSharesItsRampLength)
{
    ModulatableParameter<DirectSmoothParameter> p;
    p.index = 5;
    p.name = "cutoff";
    // The length is set before the companion is prepared, because that call passes the 44 on.
    p.ramp.rampLength = 44;
    Parameter &face = p;
    EXPECT_EQ(face.getSmootherCount(), 1);
    EXPECT_EQ(face.getSmoother(0), &p.ramp);

    p.prepareAutoModulator();
    EXPECT_TRUE(p.wrappedSmoothed);
    EXPECT_EQ(p.autoModulator.ramp.rampLength, 44);
    EXPECT_EQ(face.getSmootherCount(), 2);
    // The parameter's own ramp keeps index 0 and the companion's comes after it, so indices in use
    // before the registration stay valid.
    EXPECT_EQ(face.getSmoother(0), &p.ramp);
    EXPECT_EQ(face.getSmoother(1), &p.autoModulator.ramp);
}

namespace
{
// The general form suits the types whose init() takes no ramp length. The specialisations below
// either pass 44 as an extra argument or set the fields directly.
template <typename T>
void initialise(T &p)
{
    p.init(5, 20.0f, 20000.0f, 440.0f, "cutoff", 3);
}
template <>
void initialise(SmoothParameter_T<LinearDriver> &p)
{
    p.init(5, 0.0f, 1.0f, 0.5f, 44, "cutoff", 1);
}
template <>
void initialise(SmoothParameter_T<ExponentialDriver> &p)
{
    p.init(5, 20.0f, 20000.0f, 440.0f, 44, "cutoff", 3);
}
template <>
void initialise(DirectParameter &p)
{
    p.index = 5;
    p.name = "cutoff";
}
template <>
void initialise(DirectSmoothParameter &p)
{
    p.index = 5;
    p.name = "cutoff";
    p.ramp.rampLength = 44;
}

template <typename T>
void expectSmootherCounts(int before, int after, const char *what)
{
    ModulatableParameter<T> p;
    // T is named explicitly because p is a ModulatableParameter<T>. Deduction would pick that type
    // and so the general form; with T given, p binds as its base and the matching specialisation
    // runs.
    initialise<T>(p);
    Parameter &face = p;
    EXPECT_EQ(face.getSmootherCount(), before) << what;
    auto *interface = dynamic_cast<ModulatableParameterInterface *>(&face);
    ASSERT_NE(interface, nullptr) << what;
    Parameter &companion = interface->prepareAutoModulator();
    EXPECT_EQ(face.getSmootherCount(), after) << what;
    EXPECT_EQ(companion.getIndex(), 2748) << what;
    EXPECT_STREQ(companion.getName(), "cutoff_auto_modulator") << what;
    // A count of 2 marks a smoothed type, whose ramp length of 44 comes from initialise(); the
    // others expect 0.
    EXPECT_EQ(p.autoModulator.ramp.rampLength, after == 2 ? 44 : 0) << what;
    if (after == 2)
    {
        EXPECT_EQ(face.getSmoother(1), &p.autoModulator.ramp) << what;
    }
    EXPECT_EQ(interface->getModulatedParameter(), &face) << what;
}
} // namespace

TEST(ModulatableParameter, EveryInstanceCountsItsSmoothers)
{
    expectSmootherCounts<Parameter_T<CubeDriver, ParameterFloatValue>>(0, 0, "cube");
    expectSmootherCounts<Parameter_T<LinearDriver, ParameterFloatValue>>(0, 0, "linear");
    expectSmootherCounts<Parameter_T<ExponentialDriver, ParameterFloatValue>>(0, 0, "exp");
    expectSmootherCounts<Parameter_T<ExponentialDriver, ParameterFloatZeroValue>>(0, 0, "zero");
    expectSmootherCounts<DirectParameter>(0, 0, "direct");
    expectSmootherCounts<LinearIntParameter>(0, 0, "linear int");
    expectSmootherCounts<SmoothParameter_T<LinearDriver>>(1, 2, "smooth linear");
    expectSmootherCounts<SmoothParameter_T<ExponentialDriver>>(1, 2, "smooth exp");
    expectSmootherCounts<DirectSmoothParameter>(1, 2, "direct smooth");
}

TEST(ModulatableParameter, TheParameterKeepsItsOwnSetting)
{
    ModulatableParameter<SmoothParameter_T<LinearDriver>> p;
    p.init(5, 0.0f, 1.0f, 0.5f, 44, "cutoff", 1);
    Parameter &companion = p.prepareAutoModulator();
    companion.setValue(0.25f);
    // Targets are compared because both parameters are smoothed: with 44 steps remaining, the
    // companion's current value has not yet reached 0.25.
    EXPECT_EQ(p.getTargetValue(), 0.5f);
    EXPECT_EQ(companion.getTargetValue(), 0.25f);
    EXPECT_EQ(p.autoModulator.ramp.remaining, 44);
    p.setMidiValue(127);
    EXPECT_EQ(p.getTargetValue(), 1.0f);
    EXPECT_EQ(companion.getTargetValue(), 0.25f);
}
