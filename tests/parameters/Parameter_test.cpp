#include "parameters/Parameter.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
// Overrides only what the interface leaves pure, so every default shows through.
class BareParameter : public Parameter
{
public:
    int getIndex() const override { return 3; }
    const char *getName() const override { return "bare"; }
    void setMidiValue(int m) override { value = (float)m; }
    int getMidiValue() const override { return (int)value; }
    void setValue(float x) override { value = x; }
    float getValue() const override { return value; }
    void setMidiValueFloat(float m) override { value = m; }
    float getMidiValueFloat() const override { return value; }
    std::unique_ptr<Parameter> clone() const override
    {
        return std::make_unique<BareParameter>(*this);
    }
    std::unique_ptr<Parameter> cloneAs(int, const char *) const override { return clone(); }

    float value = 0.0f;
};
} // namespace

TEST(Parameter, DefaultsOfTheInterface)
{
    BareParameter p;
    EXPECT_EQ(p.getSmootherCount(), 0);
    EXPECT_EQ(p.getSmoother(0), nullptr);
    EXPECT_FALSE(p.isString());
    EXPECT_EQ(p.getStringValue(), nullptr);
    EXPECT_EQ(p.getDisplayType(), 1);
    p.setValue(2.0f);
    p.setString(std::string("abc"));
    p.setCString("abc");
    EXPECT_EQ(p.getValue(), 2.0f);
    EXPECT_EQ(p.getStringValue(), nullptr);
    EXPECT_EQ(p.getTargetValue(), 2.0f);
}

TEST(Parameter, DefaultValueTextIsGeneralNotationWithSixDigits)
{
    const struct
    {
        float value;
        const char *text;
    } cases[] = {{0.5f, "0.5"},         {440.0f, "440"},
                 {1e6f, "1e+06"},       {-1.0f / 3.0f, "-0.333333"},
                 {0.1f, "0.1"},         {1234567.0f, "1.23457e+06"},
                 {-0.0001f, "-0.0001"}, {0.0f, "0"}};
    BareParameter p;
    for (const auto &c : cases)
    {
        p.setValue(c.value);
        EXPECT_EQ(p.getValueString(), c.text) << c.value;
        EXPECT_EQ(p.getDisplayText(), c.text) << c.value;
    }
}

TEST(Parameter, DefaultValueParseTakesTheLongestNumberPrefix)
{
    const struct
    {
        const char *text;
        float value;
    } cases[] = {{"12.5abc", 12.5f}, {"abc", 0.0f},        {"  -3", -3.0f},       {"", 0.0f},
                 {"1e3x", 1000.0f},  {"1e999", HUGE_VALF}, {"-1e999", -HUGE_VALF}};
    BareParameter p;
    for (const auto &c : cases)
    {
        p.setValue(99.0f);
        p.setValueString(c.text);
        EXPECT_EQ(p.getValue(), c.value) << '"' << c.text << '"';
    }
    p.setValueString(nullptr);
    EXPECT_EQ(p.getValue(), 0.0f);
}
