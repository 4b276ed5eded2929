/*
 * Tests what the parameter kinds share through their common interface: the defaults of the base
 * class, and saving and loading a value as text. A bare subclass shows the defaults, and two
 * builders supply parameters of the real kinds for the round trips. Loading must bring back a
 * saved value exactly, never leave an infinity or NaN in a numeric kind, and bring foreign values
 * into the range. A default outside the range is the exception: it has to come back as it was
 * saved.
 */
#include "parameters/ArrayParameter.h"
#include "parameters/ConstantPowerMixParameter.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/LinearIntParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/ModulationMatrixParameter.h"
#include "parameters/Parameter.h"
#include "parameters/SmoothParameter_T.h"
#include "parameters/StringParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <math.h>
#include <string>
#include <vector>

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
    // Index and name are fixed in this class, so the arguments have no effect.
    std::unique_ptr<Parameter> cloneAs(int, const char *) const override { return clone(); }

    // Plain value and MIDI face share this one number, with no scaling between them.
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
    // The default string setters do nothing: the number stays and there is still no string value.
    p.setString(std::string("abc"));
    p.setCString("abc");
    EXPECT_EQ(p.getValue(), 2.0f);
    EXPECT_EQ(p.getStringValue(), nullptr);
    // Without smoothing the target is simply the current value.
    EXPECT_EQ(p.getTargetValue(), 2.0f);
}

TEST(Parameter, DefaultValueTextIsGeneralNotationWithSixDigits)
{
    // This is the layout of printf's %g: six significant digits, no trailing zeros, and an
    // exponent once six digits can't hold the whole part, so 1e6 is "1e+06" while 440 stays "440".
    // A value that needs more digits loses them, as 1234567 does.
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
    // Leading spaces are skipped and text after the number is ignored. Text without a number gives
    // 0. The bare class stores what it is given, so the overflowing texts show the parsed infinity
    // itself.
    const struct
    {
        const char *text;
        float value;
    } cases[] = {{"12.5abc", 12.5f}, {"abc", 0.0f},        {"  -3", -3.0f},       {"", 0.0f},
                 {"1e3x", 1000.0f},  {"1e999", HUGE_VALF}, {"-1e999", -HUGE_VALF}};
    BareParameter p;
    for (const auto &c : cases)
    {
        // Starts from 99, so that a result of 0 must come from the text and not from an untouched
        // value.
        p.setValue(99.0f);
        p.setValueString(c.text);
        EXPECT_EQ(p.getValue(), c.value) << '"' << c.text << '"';
    }
    // A null text counts as one without a number.
    p.setValueString(nullptr);
    EXPECT_EQ(p.getValue(), 0.0f);
}

namespace
{
// One parameter of every kind, each set to a value its text must carry.
std::vector<std::unique_ptr<Parameter>> everyKind()
{
    std::vector<std::unique_ptr<Parameter>> all;
    auto linear = std::make_unique<Parameter_T<LinearDriver, ParameterFloatValue>>();
    // The default has only six digits, so the saved text holds the exact float; -1/3 itself would
    // come back changed.
    linear->init(1, -1.0f, 1.0f, -0.333333f, "linear", 1);
    all.push_back(std::move(linear));
    auto exponential = std::make_unique<Parameter_T<ExponentialDriver, ParameterFloatValue>>();
    exponential->init(2, 20.0f, 20000.0f, 1234.5f, "exponential", 3);
    all.push_back(std::move(exponential));
    auto zero = std::make_unique<Parameter_T<ExponentialDriver, ParameterFloatZeroValue>>();
    zero->init(3, 0.001f, 1.0f, 0.0f, "zero", 1);
    all.push_back(std::move(zero));
    auto integer = std::make_unique<Parameter_T<LinearDriver, ParameterIntValue>>();
    integer->init(4, 0.0f, 127.0f, 64.0f, "integer", 0);
    all.push_back(std::move(integer));
    auto smooth = std::make_unique<SmoothParameter_T<QuadDriver>>();
    smooth->init(5, 0.0f, 10.0f, 0.0f, 100, "smooth", 1);
    smooth->setValue(7.25f); // mid-ramp: the text holds the target
    // One step of 100 leaves the current value well away from 7.25, so saving the current value by
    // mistake would be noticed.
    smooth->step();
    all.push_back(std::move(smooth));
    auto direct = std::make_unique<DirectParameter>();
    direct->maximum = 1e6f;
    direct->setValue(123456.0f);
    all.push_back(std::move(direct));
    auto directSmooth = std::make_unique<DirectSmoothParameter>();
    directSmooth->maximum = 1.0f;
    directSmooth->ramp.rampLength = 10;
    directSmooth->setValue(0.75f);
    all.push_back(std::move(directSmooth));
    auto linearInt = std::make_unique<LinearIntParameter>();
    linearInt->init(8, -18.0f, 18.0f, -7.0f, "transpose", 0);
    all.push_back(std::move(linearInt));
    auto choice = std::make_unique<EnumParameter>();
    // The null pointer ends the list of labels; the 2 is the highest index, so three labels are
    // given.
    choice->init(9, 2, "choice", "A", "B", "C", nullptr);
    all.push_back(std::move(choice));
    auto text = std::make_unique<StringParameter>();
    text->init(10, 0, "", "text");
    // The length is passed because the text contains a zero byte, which would end a plain C string
    // after "x". The state text must carry that byte and the non-ASCII one.
    text->setString(std::string("x\0\xFFy", 4));
    all.push_back(std::move(text));
    auto mix = std::make_unique<ConstantPowerMixParameter>();
    mix->init(11, 0.0f, 1.0f, 48, "mix");
    mix->setValue(0.3f);
    all.push_back(std::move(mix));
    auto depth = std::make_unique<ModulationMatrixParameter<10>>();
    depth->setValue(-4.5f);
    all.push_back(std::move(depth));
    auto modulated = std::make_unique<ModulatableParameter<SmoothParameter_T<LinearDriver>>>();
    modulated->init(13, 0.0f, 1.0f, 0.1f, 44, "modulated", 1);
    all.push_back(std::move(modulated));
    return all;
}
} // namespace

TEST(Parameter, EveryValueStringSurvivesSaveAndLoad)
{
    for (const auto &saved : everyKind())
    {
        const std::string text = saved->getValueString();
        // The clone has the right kind and range, but also the saved value, so it is moved away
        // before loading; otherwise a load that did nothing would pass.
        auto loaded = saved->clone();
        loaded->setValueString("0"); // somewhere else first
        loaded->setValueString(text.c_str());
        EXPECT_EQ(loaded->getValueString(), text) << saved->getName();
        // Compares targets, as a smoothed parameter may have been saved in mid-ramp, where its
        // current value differs.
        EXPECT_EQ(loaded->getTargetValue(), saved->getTargetValue()) << saved->getName();
        EXPECT_EQ(loaded->getDisplayText(), saved->getDisplayText()) << saved->getName();
        if (saved->isString())
        {
            // Compares the strings themselves, so bytes after an embedded zero count too.
            EXPECT_EQ(*loaded->getStringValue(), *saved->getStringValue());
        }
    }
}

TEST(Parameter, StateTextValuesThatAreNoFiniteNumberLoadFiniteInEveryKind)
{
    for (const auto &kind : everyKind())
    {
        // For a string kind these texts are ordinary content, not numbers.
        if (kind->isString())
            continue;
        // 1e39 is finite as a double but above the largest float, about 3.4e38, so it turns
        // infinite only when narrowed. The other texts are NaN or infinite from the start.
        for (const char *text : {"nan", "inf", "-inf", "1e39", "-1e39", "INF", "-Infinity"})
        {
            // A new clone for each text, so that one load can't hide the result of another.
            auto loaded = kind->clone();
            loaded->setValueString(text);
            EXPECT_TRUE(std::isfinite(loaded->getValue())) << kind->getName() << " " << text;
            EXPECT_TRUE(std::isfinite(loaded->getTargetValue())) << kind->getName() << " " << text;
        }
    }
}

namespace
{
// A fresh parameter of one kind over [lowest, highest], with its default outside the range where
// the kind can hold one there, and texts a state may give it.
struct RangeCase
{
    // Kept as built; loads are done on clones, so its text and faces stay the reference for the
    // saved default.
    std::unique_ptr<Parameter> fresh;
    float lowest, highest;
    // Texts below the range, above it and within it; the first two must load as lowest and
    // highest.
    const char *below, *above, *inside;
    float insideValue;
    // States whether the default lies outside the range; the test checks this against the
    // parameter, so a kind that clamps its default can't be listed wrongly.
    bool defaultOutside;
};

std::vector<RangeCase> rangeCases()
{
    std::vector<RangeCase> all;
    auto linear = std::make_unique<Parameter_T<LinearDriver, ParameterFloatValue>>();
    linear->init(1, -1.0f, 1.0f, 1.5f, "linear", 1);
    all.push_back({std::move(linear), -1.0f, 1.0f, "-7", "3", "0.25", 0.25f, true});
    auto level = std::make_unique<Parameter_T<ExponentialDriver, ParameterFloatValue>>();
    // 0 lies below the minimum of 0.01 and can't be reached on the curve.
    level->init(2, 0.01f, 2.0f, 0.0f, "level", 1); // as an amplifier's level starts
    all.push_back({std::move(level), 0.01f, 2.0f, "0.001", "50", "0.5", 0.5f, true});
    auto zero = std::make_unique<Parameter_T<ExponentialDriver, ParameterFloatZeroValue>>();
    zero->init(3, 0.001f, 1.0f, 0.0f, "zero", 1);
    all.push_back({std::move(zero), 0.001f, 1.0f, "-1", "1e30", "0.125", 0.125f, true});
    auto integer = std::make_unique<Parameter_T<LinearDriver, ParameterIntValue>>();
    // -1 is just below the range; the integer kind keeps such a default although it clamps plain
    // values set later.
    integer->init(4, 0.0f, 127.0f, -1.0f, "integer", 0);
    all.push_back({std::move(integer), 0.0f, 127.0f, "-5", "300", "64", 64.0f, true});
    auto smooth = std::make_unique<SmoothParameter_T<QuadDriver>>();
    smooth->init(5, 0.0f, 10.0f, 12.0f, 100, "smooth", 1);
    all.push_back({std::move(smooth), 0.0f, 10.0f, "-1", "11", "7.25", 7.25f, true});
    auto modulated = std::make_unique<ModulatableParameter<SmoothParameter_T<LinearDriver>>>();
    // The text above the range is 1e39 here, so an overflow to infinity must also end at the
    // maximum.
    modulated->init(6, 0.0f, 1.0f, -0.5f, 44, "modulated", 1);
    all.push_back({std::move(modulated), 0.0f, 1.0f, "-0.75", "1e39", "0.5", 0.5f, true});
    auto linearInt = std::make_unique<LinearIntParameter>();
    linearInt->init(8, -18.0f, 18.0f, -24.0f, "transpose", 0);
    all.push_back({std::move(linearInt), -18.0f, 18.0f, "-30", "40", "-7", -7.0f, true});
    auto choice = std::make_unique<EnumParameter>();
    // The default must be one of the listed choices, hence no default outside the range.
    choice->init(9, 2, "choice", "A", "B", "C", nullptr);
    all.push_back({std::move(choice), 0.0f, 2.0f, "-1", "9", "1", 1.0f, false});
    auto direct = std::make_unique<DirectParameter>();
    direct->name = "direct";
    direct->minimum = -1.0f;
    direct->maximum = 1e6f;
    all.push_back({std::move(direct), -1.0f, 1e6f, "-5", "2e6", "123456", 123456.0f, false});
    auto directSmooth = std::make_unique<DirectSmoothParameter>();
    directSmooth->name = "direct smooth";
    directSmooth->maximum = 1.0f;
    directSmooth->ramp.rampLength = 10;
    all.push_back({std::move(directSmooth), 0.0f, 1.0f, "-2", "5", "0.75", 0.75f, false});
    auto mix = std::make_unique<ConstantPowerMixParameter>();
    mix->init(11, 0.0f, 1.0f, 48, "mix");
    all.push_back({std::move(mix), 0.0f, 1.0f, "-0.5", "1.5", "0.3", 0.3f, false});
    auto depth = std::make_unique<ModulationMatrixParameter<10>>();
    depth->name = "depth";
    all.push_back({std::move(depth), -10.0f, 10.0f, "-11", "10.5", "-4.5", -4.5f, false});
    return all;
}
} // namespace

TEST(Parameter, StateTextValuesAreBroughtIntoTheRangeButTheDefaultLoadsAsSaved)
{
    for (const RangeCase &c : rangeCases())
    {
        const std::unique_ptr<Parameter> &fresh = c.fresh;
        const std::string kind = fresh->getName();
        const struct
        {
            const char *text;
            float value;
        } loads[] = {{c.below, c.lowest}, {c.above, c.highest}, {c.inside, c.insideValue}};
        for (const auto &load : loads)
        {
            auto p = fresh->clone();
            p->setValueString(load.text);
            EXPECT_EQ(p->getTargetValue(), load.value) << kind << " " << load.text;
            // Loading a state sets the current value along with the target, also in the smoothed
            // kinds, so nothing glides after a load.
            EXPECT_EQ(p->getValue(), load.value) << kind << " " << load.text; // no ramp
        }
        // The saved default loads back exactly, faces and all, even from elsewhere.
        const std::string saved = fresh->getValueString();
        const float target = fresh->getTargetValue();
        // Confirms that the case tests what it claims before the exact reload is tried.
        EXPECT_EQ(target < c.lowest || target > c.highest, c.defaultOutside) << kind;
        auto p = fresh->clone();
        // Moves the clone off its default first, so the next load has to restore it.
        p->setValueString(c.inside);
        // An out-of-range text is accepted only when it is the default: the linear case loads
        // "1.5" as 1.5 but "3" as 1, and the integer case keeps -1 but turns "-5" into 0.
        p->setValueString(saved.c_str());
        EXPECT_EQ(p->getTargetValue(), target) << kind;
        EXPECT_EQ(p->getValueString(), saved) << kind;
        // The MIDI face must return too, not only the plain value, or the two would disagree after
        // loading.
        EXPECT_EQ(p->getMidiValueFloat(), fresh->getMidiValueFloat()) << kind;
        EXPECT_EQ(p->getDisplayText(), fresh->getDisplayText()) << kind;
    }
}
