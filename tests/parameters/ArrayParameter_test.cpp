/*
 * Checks that an array-valued parameter ignores the scalar setters, answers the scalar getters
 * with zero or empty text, and hands its elements and user pointer on to a clone.
 */
#include "parameters/ArrayParameter.h"

#include <gtest/gtest.h>

TEST(ArrayParameter, IgnoresValuesAndClonesItsElements)
{
    int owner = 0;
    ArrayParameter<float> p;
    p.index = 6;
    p.name = "table";
    p.userData = &owner;
    p.elements.reserve(64);
    p.elements = {0.5f, -1.0f, 2.0f};
    p.setValue(3.0f);
    p.setMidiValue(3);
    p.setValueString("x");
    EXPECT_EQ(p.getValue(), 0.0f);
    EXPECT_EQ(p.getMidiValue(), 0);
    EXPECT_EQ(p.getValueString(), "");
    EXPECT_EQ(p.getDisplayText(), "");
    EXPECT_EQ(p.getSmootherCount(), 0);
    EXPECT_EQ(p.elements.size(), 3u);

    auto copy = p.cloneAs(7, "copy");
    auto *array = dynamic_cast<ArrayParameter<float> *>(copy.get());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->elements, p.elements);
    // The clone shares the pointer and not a copy of the int, so owner must outlive both.
    EXPECT_EQ(array->userData, &owner);
    EXPECT_EQ(array->getIndex(), 7);
    EXPECT_STREQ(array->getName(), "copy");

    ArrayParameter<int> empty;
    EXPECT_STREQ(empty.getName(), "");
    EXPECT_EQ(empty.clone()->getValue(), 0.0f);
}
