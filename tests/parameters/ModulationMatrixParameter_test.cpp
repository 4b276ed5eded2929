/*
 * Tests a depth parameter whose range runs from -10 to 10 for template argument 10, and how its
 * plain value and its MIDI face follow each other through setting, limiting, text and cloning.
 */
#include "parameters/ModulationMatrixParameter.h"

#include <gtest/gtest.h>

TEST(ModulationMatrixParameter, CentredBipolarFaces)
{
    ModulationMatrixParameter<10> p;
    EXPECT_EQ(p.getMidiValueFloat(), 63.5f);
    EXPECT_EQ(p.getDisplayType(), 22);
    p.setMidiValue(127);
    EXPECT_NEAR(p.getValue(), 10.0f, 1e-5f);
    p.setMidiValue(0);
    EXPECT_NEAR(p.getValue(), -10.0f, 1e-5f);
    p.setMidiValue(1);
    // 0.15748031 is 10 / 63.5, so MIDI 1 gives about -9.84.
    EXPECT_EQ(p.getValue(), (1.0f - 63.5f) * 0.15748031f);
    p.setValue(0.0f);
    EXPECT_EQ(p.getMidiValueFloat(), 63.5f);
    // The centre lies between two MIDI steps; the integer face cuts 63.5 to 63.
    EXPECT_EQ(p.getMidiValue(), 63);
    p.setValue(25.0f);
    EXPECT_EQ(p.getValue(), 10.0f);
    EXPECT_EQ(p.getMidiValueFloat(), 127.0f);
    p.setMidiValueFloat(200.0f);
    EXPECT_EQ(p.getMidiValueFloat(), 127.0f);
    // NaN is ignored by both setters, so the last face stays.
    p.setValue(NAN);
    p.setMidiValueFloat(NAN);
    EXPECT_EQ(p.getMidiValueFloat(), 127.0f);

    p.setValueString("-2.5");
    EXPECT_EQ(p.getValue(), -2.5f);
    EXPECT_EQ(p.getValueString(), "-2.5");
    EXPECT_EQ(p.getDisplayText(), "-2.5");
    auto copy = p.cloneAs(3, "depth");
    EXPECT_EQ(copy->getValue(), -2.5f);
    EXPECT_EQ(copy->getMidiValueFloat(), p.getMidiValueFloat());
}
