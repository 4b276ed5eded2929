// The parameters of a VST 3 instance around the fake effect: the effect's own, the MIDI
// parameters of 16 channels and the program change, their names, values and display texts.
#include "tests/wrappers/Vst3Host.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Converts zero-terminated UTF-16 to UTF-8 so that titles and texts compare with plain literals.
// The zero must be there, since no length bounds the loop.
std::string utf8(const char16_t *text)
{
    std::string out;
    for (; *text != 0; ++text)
    {
        const char16_t c = *text;
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            // Two bytes for 0x80 to 0x7ff: "ö" is 0xf6, so 0xc0 | 3 gives 0xc3 and 0x80 | 0x36
            // gives 0xb6, the bytes expected in "H\xc3\xb6he" below. From 0x800 on each unit
            // becomes one "?", so a surrogate pair gives two.
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
        else
            out += "?"; // not needed here
    }
    return out;
}

// Searches by identifier rather than taking it as an index, so callers don't depend on the order
// of the list.
ParameterInfo infoOf(IEditController &controller, ParamID id)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info = {};
        if (controller.getParameterInfo(i, info) == kResultTrue && info.id == id)
            return info;
    }
    // ASSERT_ macros need a function returning void, so a missing identifier is recorded here and
    // the caller goes on with a zeroed info.
    ADD_FAILURE() << "no parameter " << id;
    return {};
}

std::string display(IEditController &controller, ParamID id, double value)
{
    // Zeroed first, so a call that fails without writing reads as an empty string.
    String128 text = {};
    EXPECT_EQ(controller.getParamStringByValue(id, value, text), kResultTrue);
    return utf8(text);
}
} // namespace

using Vst3Parameters = Vst3Library;

TEST_F(Vst3Parameters, EffectParametersThenMidiParametersThenTheProgramChange)
{
    // With no effect parameters the MIDI ones start at identifier 0; with 3 they shift to 3 to
    // 2082 and the program change to 2083.
    for (const int n : {0, 3})
    {
        SCOPED_TRACE(n);
        // Set before the instance is made. Being declared first, it is also destroyed last, after
        // the component and controller have let go of the instance.
        ScopedEnvironment params("FAKE_EFFECT_PARAMS", std::to_string(n).c_str());
        auto component = initialisedComponent();
        ASSERT_TRUE(component);
        FUnknownPtr<IEditController> controller(component);
        ASSERT_TRUE(controller);
        // 2081 is 16 channels of 130 parameters, 2080 in all, plus the program change.
        ASSERT_EQ(controller->getParameterCount(), n + 2081);
        for (int32 i = 0; i < n + 2081; ++i)
        {
            ParameterInfo info = {};
            ASSERT_EQ(controller->getParameterInfo(i, info), kResultTrue);
            ASSERT_EQ(info.id, static_cast<ParamID>(i)); // added in identifier order
        }

        const ParameterInfo program = infoOf(*controller, static_cast<ParamID>(n + 2080));
        EXPECT_EQ(utf8(program.title), "ProgramChange");
        EXPECT_EQ(program.stepCount, 128);
        // The whole flag word is compared, so an added kCanAutomate would fail as well.
        EXPECT_EQ(program.flags, 0x8000);
        EXPECT_EQ(program.unitId, 0);

        // Offsets from the first MIDI parameter: both ends of the range, the last three of the
        // first block of 130, and 397 inside the fourth block.
        for (const int32 r : {0, 127, 128, 129, 3 * 130 + 7, 2079})
        {
            const ParamID id = static_cast<ParamID>(n + r);
            const ParameterInfo midi = infoOf(*controller, id);
            EXPECT_EQ(utf8(midi.title), "");
            EXPECT_EQ(midi.flags, ParameterInfo::kIsReadOnly);
            EXPECT_EQ(midi.unitId, -1);
            EXPECT_EQ(midi.stepCount, 0);
            // A value sent to a MIDI parameter isn't kept: it still reads 0.0 afterwards, as does
            // the program change below.
            controller->setParamNormalized(id, 0.75);
            EXPECT_EQ(controller->getParamNormalized(id), 0.0) << r;
        }
        controller->setParamNormalized(static_cast<ParamID>(n + 2080), 0.5);
        EXPECT_EQ(controller->getParamNormalized(static_cast<ParamID>(n + 2080)), 0.0);
        component->terminate();
    }
}

TEST_F(Vst3Parameters, EffectParametersTakeTheEffectsNamesAndValues)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    ASSERT_TRUE(controller);
    // These values are exact in binary, so they compare equal even after passing through a float.
    // The default must equal the value the effect starts with.
    const struct
    {
        ParamID id;
        const char *title;
        double value;
    } expected[] = {{0, "Cutoff", 0.25}, {1, "H\xc3\xb6he", 0.5}, {2, "Resonance", 0.75}};
    for (const auto &e : expected)
    {
        const ParameterInfo info = infoOf(*controller, e.id);
        EXPECT_EQ(utf8(info.title), e.title);
        EXPECT_EQ(utf8(info.shortTitle), "");
        EXPECT_EQ(utf8(info.units), "");
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
        EXPECT_EQ(info.stepCount, 0);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.defaultNormalizedValue, e.value);
        EXPECT_EQ(controller->getParamNormalized(e.id), e.value);
    }
    component->terminate();
}

TEST_F(Vst3Parameters, ALongNameIsUsedUpTo127Characters)
{
    ScopedEnvironment longNames("FAKE_EFFECT_LONG_NAMES", "1");
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    ASSERT_TRUE(controller);
    char name[fake_effect::longNameLength + 1];
    fake_effect::longName(2, name);
    // A String128 has 128 units, so 127 characters leave one for the zero that utf8() stops at.
    EXPECT_EQ(utf8(infoOf(*controller, 2).title), std::string(name, 127));
    component->terminate();
}

// The display is the effect's text for its current value, whatever value is asked about; an
// empty one shows the asked value.
TEST_F(Vst3Parameters, DisplaysShowTheEffectsCurrentValue)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    ASSERT_TRUE(controller);
    // Parameter 0 takes the fallback: the asked value with two decimals, 0.126 rounding to "0.13".
    EXPECT_EQ(display(*controller, 0, 0.5), "0.50");
    EXPECT_EQ(display(*controller, 0, 0.126), "0.13");
    // Parameter 1 stands at 0.5, so asking about 0.9 still gives "50%"; only setting it changes
    // the text.
    EXPECT_EQ(display(*controller, 1, 0.9), "50%");
    ASSERT_EQ(controller->setParamNormalized(1, 0.25), kResultTrue);
    EXPECT_EQ(display(*controller, 1, 0.9), "25%");
    String128 text = {'2', '5', '%', 0};
    ParamValue value = 0.0;
    // Text isn't turned back into a value, not even one the display itself produced.
    EXPECT_EQ(controller->getParamValueByString(1, text, value), kResultFalse);
    component->terminate();
}

TEST_F(Vst3Parameters, HostValuesReachTheEffectHeldToZeroToOne)
{
    auto component = initialisedComponent();
    ASSERT_TRUE(component);
    FUnknownPtr<IEditController> controller(component);
    ASSERT_TRUE(controller);
    fake_effect::Record *record = fakeRecord();
    ASSERT_NE(record, nullptr);
    const struct
    {
        double sent;
        float effectValue;
    } cases[] = {{0.125, 0.125f}, {1.5, 1.0f}, {-0.5, 0.0f}, {NAN, 0.0f}, {INFINITY, 1.0f}};
    // One instance takes the cases in turn, so each starts from the value the previous one left:
    // INFINITY has to raise 0.0 to 1.0.
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.sent);
        controller->setParamNormalized(2, c.sent);
        EXPECT_EQ(controller->getParamNormalized(2), c.effectValue);
    }
    component->terminate();
}
