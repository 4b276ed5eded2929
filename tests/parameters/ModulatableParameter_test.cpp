#include "parameters/DirectParameter.h"
#include "parameters/ModulatableParameter.h"

#include <gtest/gtest.h>

TEST(ModulatableParameter, CompanionOfAParameterWithoutSmoother)
{
    ModulatableParameter<DirectParameter> p;
    p.index = 5;
    p.name = "cutoff";
    p.maximum = 1.0f;
    Parameter &face = p;
    EXPECT_EQ(face.getSmootherCount(), 0);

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
    p.ramp.rampLength = 44;
    Parameter &face = p;
    EXPECT_EQ(face.getSmootherCount(), 1);
    EXPECT_EQ(face.getSmoother(0), &p.ramp);

    p.prepareAutoModulator();
    EXPECT_TRUE(p.wrappedSmoothed);
    EXPECT_EQ(p.autoModulator.ramp.rampLength, 44);
    EXPECT_EQ(face.getSmootherCount(), 2);
    EXPECT_EQ(face.getSmoother(0), &p.ramp);
    EXPECT_EQ(face.getSmoother(1), &p.autoModulator.ramp);
}
