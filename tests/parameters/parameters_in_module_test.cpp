// Real parameter kinds registered with a module record: set by engine messages, saved to module
// state text and loaded into a second record.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modular/wires.h"
#include "parameters/ConstantPowerMixParameter.h"
#include "parameters/EnumParameter.h"
#include "parameters/LinearIntParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/SmoothParameter_T.h"
#include "parameters/StringParameter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdlib.h>
#include <string>

namespace
{
struct FilterModule
{
    ModulatableParameter<SmoothParameter_T<ExponentialDriver>> cutoff;
    EnumParameter type;
    StringParameter text;
    ConstantPowerMixParameter mix;
    LinearIntParameter transpose;
    t_module *record = nullptr;

    FilterModule()
    {
        cutoff.init(1, 20.0f, 20000.0f, 1000.0f, 44, "cutoff", 3);
        type.init(2, 0, "type", "Low Pass", "Band Pass", "High Pass", nullptr);
        text.init(3, 16, "", "text");
        mix.init(4, 0.0f, 1.0f, 48, "mix");
        transpose.init(5, -18.0f, 18.0f, 0.0f, "transpose", 0);
        record = (t_module *)calloc(1, sizeof(t_module));
        module_init(record, 0, 0);
        module_set_names(record, "filter", "f1");
        for (Parameter *p : {(Parameter *)&cutoff, (Parameter *)&type, (Parameter *)&text,
                             (Parameter *)&mix, (Parameter *)&transpose})
            module_add_parameter(record, p, 0);
    }
    ~FilterModule() { module_free(record); }

    void send(int kind, int id, float f, int i = 0)
    {
        t_message message{};
        message.kind = kind;
        message.id = id;
        if (kind == MESSAGE_MIDI_INT)
            message.value.i = i;
        else
            message.value.f = f;
        module_set_parameter_default(record, &message);
    }
    void sendBytes(int id, const std::string &bytes)
    {
        t_message message{};
        message.kind = MESSAGE_BYTES;
        message.id = id;
        message.value.p = new std::string(bytes);
        message.owns.flag = 1;
        module_set_parameter_default(record, &message);
    }
    std::string save()
    {
        std::ostringstream out;
        module_save_state_default(record, out, "");
        return out.str();
    }
    void load(const std::string &state)
    {
        std::istringstream in(state + "}\n");
        module_load_state_default(record, in);
    }
};
} // namespace

TEST(ParametersInModule, MessagesStateTextAndTheAutoModulator)
{
    FilterModule a;
    t_param_node *companion = module_find_parameter(a.record, 2744);
    ASSERT_NE(companion, nullptr);
    EXPECT_STREQ(companion->parameter->getName(), "cutoff_auto_modulator");
    EXPECT_EQ(a.record->params->count, 6);

    a.send(MESSAGE_MIDI_INT, 1, 0.0f, 64);
    a.send(MESSAGE_VALUE, 2744, 0.5f);
    a.send(MESSAGE_MIDI_INT, 2, 0.0f, 100);
    a.sendBytes(3, std::string("a\0b", 3));
    a.send(MESSAGE_MIDI_FLOAT, 4, 64.0f);
    a.send(MESSAGE_VALUE, 5, -3.0f);
    EXPECT_NEAR(a.cutoff.getTargetValue(), 649.89f, 0.01f);
    EXPECT_EQ(a.cutoff.value.remaining, 44);
    EXPECT_EQ(a.cutoff.autoModulator.getTargetValue(), 0.5f);
    EXPECT_EQ(a.type.getDisplayText(), "High Pass");
    EXPECT_EQ(*a.text.getStringValue(), std::string("a\0b", 3));
    EXPECT_EQ(a.mix.getValue(), 0.5f);
    EXPECT_EQ(a.transpose.getValue(), -3.0f);

    const std::string state = a.save();
    EXPECT_NE(state.find(" text 610062\n"), std::string::npos) << state;
    EXPECT_NE(state.find(" type 2\n"), std::string::npos) << state;
    EXPECT_NE(state.find(" mix 0.5\n"), std::string::npos) << state;
    EXPECT_NE(state.find(" transpose -3\n"), std::string::npos) << state;
    EXPECT_NE(state.find(" cutoff_auto_modulator 0.5\n"), std::string::npos) << state;

    FilterModule b;
    b.load(state);
    EXPECT_EQ(b.save(), state);
    // Loaded without a ramp, at the 6 significant digits of the state text.
    EXPECT_NEAR(b.cutoff.getValue(), a.cutoff.getTargetValue(), 1e-3f);
    EXPECT_EQ(b.cutoff.value.remaining, 0);
    EXPECT_EQ(b.cutoff.getMidiValue(), 64);
    EXPECT_EQ(b.type.getDisplayText(), "High Pass");
    EXPECT_EQ(*b.text.getStringValue(), std::string("a\0b", 3));
    EXPECT_EQ(b.mix.getFirstGain().current, b.mix.getFirstGain().target);
    EXPECT_NEAR(b.mix.getSecondGain().current, 0.8525207f, 1e-6f);
    EXPECT_EQ(b.transpose.getValue(), -3.0f);
    EXPECT_EQ(b.cutoff.autoModulator.getValue(), 0.5f);
}
