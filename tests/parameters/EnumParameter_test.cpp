/*
 * Checks a parameter whose value is the number of an option in a list of names. The init functions
 * take the list as arguments, as a null-terminated array or as a vector, and choose a default.
 * After that, MIDI values, plain values and text all select an option by number, limited to the
 * ends of the list, and the display text is the name of the chosen option. Clones carry the list
 * and the choice with them.
 */
#include "parameters/EnumParameter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A module's named enumeration adds nothing of its own.
class CurveParameter : public EnumParameter
{
};
} // namespace

TEST(EnumParameter, ChoosesOptionsByMidiAndPlainValue)
{
    EnumParameter p;
    p.init(5, 1, "type", "Low Shelf", "Peak", "High Shelf", nullptr);
    EXPECT_EQ(p.getChoices().size(), 3u);
    EXPECT_EQ(p.getValue(), 1.0f);
    EXPECT_EQ(p.getMidiValue(), 1);
    EXPECT_EQ(p.getDisplayText(), "Peak");
    EXPECT_EQ(p.getValueString(), "1");
    EXPECT_EQ(p.getDisplayType(), 0);
    const struct
    {
        bool midi;
        float x;
        const char *text;
    } cases[] = {{true, 2, "High Shelf"}, {true, 100, "High Shelf"}, {true, 0, "Low Shelf"},
                 {false, 0.6f, "Peak"},   {false, -4, "Low Shelf"},  {false, 2.4f, "High Shelf"},
                 {false, 9, "High Shelf"}};
    for (const auto &c : cases)
    {
        if (c.midi)
            p.setMidiValue((int)c.x);
        else
            p.setValue(c.x);
        EXPECT_EQ(p.getDisplayText(), c.text) << (c.midi ? "MIDI " : "value ") << c.x;
    }
    p.setValueString("0");
    EXPECT_EQ(p.getDisplayText(), "Low Shelf");
}

TEST(EnumParameter, DefaultsAndEmptyLists)
{
    const struct
    {
        int defaultChoice;
        float chosen;
    } cases[] = {{7, 1.0f}, {-1, 1.0f}, {0, 0.0f}};
    for (const auto &c : cases)
    {
        EnumParameter p;
        p.init(1, c.defaultChoice, "x", "A", "B");
        EXPECT_EQ(p.getValue(), c.chosen) << c.defaultChoice;
    }
    EnumParameter empty;
    // A list that starts with its terminator has no options, so a single "Default" takes its place
    // and the highest number is 0. The null name reads back as an empty string.
    const char *none[] = {nullptr};
    empty.initFromList(1, 0, nullptr, none);
    ASSERT_EQ(empty.getChoices().size(), 1u);
    EXPECT_EQ(empty.getDisplayText(), "Default");
    EXPECT_EQ(empty.value.maximum, 0);
    EXPECT_STREQ(empty.getName(), "");

    EnumParameter fromVector;
    fromVector.initFromVector(2, 1, "v", {"X", "Y"});
    EXPECT_EQ(fromVector.getDisplayText(), "Y");
    // The parameter's own options are passed back in, and both must still be there afterwards.
    fromVector.initFromVector(2, 0, "v", fromVector.getChoices());
    EXPECT_EQ(fromVector.getChoices().size(), 2u);
}

TEST(EnumParameter, OptionSixtyFourIsOutOfMidiReach)
{
    std::vector<std::string> names;
    // A hundred options make sure that number 64 exists, so the results below come from the MIDI
    // mapping and not from the end of the list.
    for (int i = 0; i < 100; ++i)
        names.push_back("option " + std::to_string(i));
    EnumParameter p;
    p.initFromVector(1, 0, "many", names);
    p.setMidiValue(64);
    EXPECT_EQ(p.getDisplayText(), "option 63");
    p.setMidiValue(65);
    EXPECT_EQ(p.getDisplayText(), "option 65");
    p.setValue(64.0f);
    EXPECT_EQ(p.getDisplayText(), "option 64");
}

TEST(EnumParameter, CloneKeepsTheOptions)
{
    CurveParameter curve;
    curve.init(3, 2, "curve", "Linear", "Exponential", "Logarithmic", nullptr);
    auto copy = curve.cloneAs(4, "curve2");
    EXPECT_NE(dynamic_cast<EnumParameter *>(copy.get()), nullptr);
    // The clone is a plain EnumParameter, so a derived type that added fields or overrides would
    // lose them here.
    EXPECT_EQ(dynamic_cast<CurveParameter *>(copy.get()), nullptr);
    EXPECT_EQ(copy->getDisplayText(), "Logarithmic");
    EXPECT_EQ(copy->getIndex(), 4);
    // The clone has its own choice: changing it leaves the original on "Logarithmic".
    copy->setMidiValue(0);
    EXPECT_EQ(copy->getDisplayText(), "Linear");
    EXPECT_EQ(curve.getDisplayText(), "Logarithmic");
}
