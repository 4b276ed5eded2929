/*
 * Covers the path of a parameter through a module: registration, messages that set it, reports
 * that read it back, and the writer that turns reports into messages for a GUI queue. Probe
 * modules log each change notification, so the tests see when listeners are told as well as what
 * was stored. The tests own the parameters and the module just points to them, so each module is
 * freed while its parameters still exist. Two read paths are compared: get_parameter gives a
 * ramp's current value, module_query_parameter its target.
 */
#include "modular/wires.h"
#include "parameters/ModulatableParameter.h"
#include "tests/modular/probe_module.h"
#include "tests/modular/test_parameters.h"

#include <gtest/gtest.h>

namespace
{
// Starts from a zeroed message, so the ownership flag is off unless a test turns it on.
t_message message(int kind, int id)
{
    t_message m{};
    m.kind = kind;
    m.id = id;
    return m;
}

t_message midi_int(int id, int value)
{
    t_message m = message(MESSAGE_MIDI_INT, id);
    m.value.i = value;
    return m;
}

// The kind is left open so that a test can also pair a float with a kind the parameter does not
// accept.
t_message with_float(int kind, int id, float value)
{
    t_message m = message(kind, id);
    m.value.f = value;
    return m;
}

// Walks the list from its head, so the result shows registration order as well as content.
std::vector<int> ids(const t_module *m)
{
    std::vector<int> out;
    for (const t_param_node *n = m->params->first; n != nullptr; n = n->next)
        out.push_back(n->parameter->getIndex());
    return out;
}
} // namespace

TEST(ModuleParameters, RegistrationAppendsOrReplacesInPlaceAndNotifies)
{
    ProbeLog log;
    t_module *m = probe_new("m", &log);
    auto a = number_parameter(3, "a");
    auto b = number_parameter(1, "b");
    // Shares index 3 with the first parameter, which makes its registration a replacement.
    auto a2 = number_parameter(3, "a2");
    module_add_parameter(m, a.get(), PARAM_NOT_SAVED);
    module_add_parameter(m, b.get(), 0);
    module_add_parameter(m, a2.get(), PARAM_PROTECTED);
    // A null parameter or a null module is ignored, and neither adds a notification to the log.
    module_add_parameter(m, nullptr, 0);
    module_add_parameter(nullptr, a.get(), 0);
    // The replacement keeps its place at the front and the count stays at 2.
    EXPECT_EQ(ids(m), (std::vector<int>{3, 1}));
    EXPECT_EQ(m->params->count, 2);
    t_param_node *node = module_find_parameter(m, 3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parameter, a2.get());
    EXPECT_EQ(node->flags, PARAM_NOT_SAVED); // the node keeps its first flags
    EXPECT_EQ(module_find_parameter_by_name(m, "a2"), node);
    // Names are read from the parameter now in the node, so the old name is gone.
    EXPECT_EQ(module_find_parameter_by_name(m, "a"), nullptr);
    EXPECT_EQ(module_find_parameter_by_name(m, nullptr), nullptr);
    EXPECT_EQ(module_find_parameter(m, 2), nullptr);
    EXPECT_EQ(module_find_parameter(nullptr, 3), nullptr);
    EXPECT_EQ(log, (ProbeLog{"changed 3/0 m", "changed 1/0 m", "changed 3/0 m"}));
    module_free(m);
}

TEST(ModuleParameters, ModulatableParameterRegistersItsCompanion)
{
    ProbeLog log;
    t_module *m = probe_new("m", &log);
    ModulatableParameter<DirectSmoothParameter> cutoff;
    cutoff.index = 5;
    cutoff.name = "cutoff";
    cutoff.minimum = 0.0f;
    cutoff.maximum = 100.0f;
    // The ramp length is set before registration; the companion is checked for the same 44 below.
    cutoff.ramp.rampLength = 44;
    // One call adds two nodes, the parameter and then its companion. Both get these flags, and
    // each sends its own notification.
    module_add_parameter(m, &cutoff, PARAM_PROTECTED | PARAM_NOT_REPORTED);
    EXPECT_EQ(ids(m), (std::vector<int>{5, 2748}));
    t_param_node *companion = module_find_parameter(m, 2748);
    ASSERT_NE(companion, nullptr);
    EXPECT_STREQ(companion->parameter->getName(), "cutoff_auto_modulator");
    EXPECT_EQ(companion->flags, PARAM_PROTECTED | PARAM_NOT_REPORTED);
    EXPECT_EQ(companion->parameter->getValue(), 0.0f);
    EXPECT_EQ(cutoff.autoModulator.ramp.rampLength, 44);
    EXPECT_EQ(log, (ProbeLog{"changed 5/0 m", "changed 2748/0 m"}));

    // Ordinary messages set the companion by its own id.
    t_message to_companion = with_float(MESSAGE_VALUE, 2748, 3e38f);
    module_set_parameter_default(m, &to_companion);
    // 3e38 still fits in a float, but the companion limits it to 1.7e38.
    EXPECT_EQ(cutoff.autoModulator.ramp.target, 1.7e38f);
    module_free(m);
}

TEST(ModuleParameters, MessagesApplyByKindAndNotifyOnlyOnChange)
{
    ProbeLog log;
    t_module *m = probe_new("m", &log);
    auto level = number_parameter(1, "level", 10.0f);
    auto fixed = number_parameter(2, "fixed", 4.0f);
    auto glide = ramp_parameter(3, "glide", 100);
    module_add_parameter(m, level.get(), 0);
    module_add_parameter(m, fixed.get(), PARAM_NOT_SETTABLE);
    module_add_parameter(m, glide.get(), 0);
    // Registration has already logged three notifications, which must not mix with those of the
    // messages.
    log.clear();

    // The values are those expected after the message. Rows build on one another, so their order
    // matters: the second is silent because the first already set 64.
    struct Case
    {
        t_message message;
        float level, fixed, glide_target;
        const char *note; // expected notification, or null
    } cases[] = {
        {midi_int(1, 64), 64.0f, 4.0f, 0.0f, "changed 1/2 m"},
        {with_float(MESSAGE_MIDI_FLOAT, 1, 64.0f), 64.0f, 4.0f, 0.0f, nullptr}, // same value
        {with_float(MESSAGE_VALUE, 1, 12.5f), 12.5f, 4.0f, 0.0f, "changed 1/2 m"},
        {with_float(MESSAGE_TEXT, 1, 99.0f), 12.5f, 4.0f, 0.0f, nullptr},  // kind it cannot take
        {with_float(MESSAGE_VALUE, 2, 9.0f), 12.5f, 4.0f, 0.0f, nullptr},  // not settable
        {with_float(MESSAGE_VALUE, 77, 9.0f), 12.5f, 4.0f, 0.0f, nullptr}, // unknown id
        {with_float(MESSAGE_VALUE, 3, 50.0f), 12.5f, 4.0f, 50.0f, "changed 3/2 m"}, // new target
        {with_float(MESSAGE_VALUE, 3, 50.0f), 12.5f, 4.0f, 50.0f, nullptr},
    };
    for (Case &c : cases)
    {
        log.clear();
        // The result is 0 even for an unknown id, a refused kind or a parameter that cannot be
        // set, so it does not tell whether anything changed.
        EXPECT_EQ(m->set_parameter(m, &c.message), 0);
        EXPECT_EQ(level->value, c.level) << c.message.kind << "/" << c.message.id;
        EXPECT_EQ(fixed->value, c.fixed);
        // A ramp is compared by its target. The second 50 is therefore no change, although the
        // current value is still 0.
        EXPECT_EQ(glide->ramp.target, c.glide_target);
        EXPECT_EQ(log, c.note ? ProbeLog{c.note} : ProbeLog{}) << c.message.id;
    }
    EXPECT_EQ(glide->ramp.current, 0.0f); // a ramp, not a jump
    EXPECT_EQ(module_set_parameter_default(nullptr, &cases[0].message), 0);
    module_free(m);
}

TEST(ModuleParameters, ByteStringMessagesCompareBytesAndReleaseWhenOwned)
{
    ProbeLog log;
    t_module *m = probe_new("m", &log);
    BytesParameter text(4, "text");
    // The zero byte in the middle matters: compared as C strings, this and the later "a\0c" would
    // both end after "a" and look equal.
    text.bytes = std::string("a\0b", 3);
    module_add_parameter(m, &text, 0);
    log.clear();

    t_message same = message(MESSAGE_BYTES, 4);
    same.value.p = new std::string("a\0b", 3);
    // The flag hands the string to the receiver, which must delete it on every path, including the
    // one where the bytes match and nothing is set.
    same.owns.flag = 1;
    m->set_parameter(m, &same);
    EXPECT_EQ(same.value.p, nullptr); // deleted by the receiver, even though nothing changed
    EXPECT_EQ(text.sets, 0);
    EXPECT_TRUE(log.empty());

    std::string kept("a\0c", 3);
    t_message other = message(MESSAGE_BYTES, 4);
    other.value.p = &kept; // the sender keeps it
    m->set_parameter(m, &other);
    EXPECT_EQ(other.value.p, &kept);
    EXPECT_EQ(text.bytes, kept);
    EXPECT_EQ(log, ProbeLog{"changed 4/2 m"});

    t_message empty = message(MESSAGE_BYTES, 4); // no pointer: nothing to compare
    m->set_parameter(m, &empty);
    // The one set came from the message before; a null pointer neither sets nor clears the text.
    EXPECT_EQ(text.sets, 1);
    module_free(m);
}

TEST(ModuleParameters, ReportsAndQueries)
{
    t_module *m = probe_new("m");
    m->index = 601;
    auto level = number_parameter(1, "level", 10.0f);
    auto hidden = number_parameter(2, "hidden", 3.0f);
    auto glide = ramp_parameter(3, "glide", 100);
    BytesParameter text(4, "text");
    text.bytes = "hi";
    module_add_parameter(m, level.get(), 0);
    module_add_parameter(m, hidden.get(), PARAM_NOT_REPORTED);
    module_add_parameter(m, glide.get(), 0);
    module_add_parameter(m, &text, 0);
    // With a ramp length of 100 this moves just the target, so current value 0 and target 50 can
    // be told apart below.
    glide->setValue(50.0f);

    t_message out{};
    // Here 0 means the report was filled in and 1 that there was none.
    EXPECT_EQ(m->get_parameter(m, 1, &out), 0);
    EXPECT_EQ(out.kind, MESSAGE_MIDI_FLOAT);
    EXPECT_EQ(out.id, 1);
    EXPECT_EQ(out.module, 601);
    EXPECT_EQ(out.value.f, 10.0f);
    EXPECT_EQ(m->get_parameter(m, 3, &out), 0);
    EXPECT_EQ(out.value.f, 0.0f); // the current ramp value on the MIDI face
    EXPECT_EQ(m->get_parameter(m, 4, &out), 0);
    EXPECT_EQ(out.kind, MESSAGE_BYTES);
    EXPECT_EQ(out.value.p, text.getStringValue());
    // The report lends the parameter's own string, so whoever reads it must not delete it.
    EXPECT_EQ(out.owns.flag, 0);
    EXPECT_EQ(m->get_parameter(m, 2, &out), 1);
    EXPECT_EQ(module_get_parameter_default(nullptr, 1, &out), 1);

    t_message reply{};
    reply.id = 3;
    EXPECT_EQ(module_query_parameter(m, 3, &reply), 0);
    EXPECT_EQ(reply.kind, MESSAGE_VALUE);
    EXPECT_EQ(reply.value.f, 50.0f); // where the ramp is heading

    // A hidden parameter falls through to the module's own get_parameter.
    reply = t_message{};
    reply.id = 2;
    // A marker value: if it is still there after the failed query, the reply's value was not
    // overwritten.
    reply.value.f = -5.0f;
    EXPECT_EQ(module_query_parameter(m, 2, &reply), 1);
    EXPECT_EQ(reply.kind, MESSAGE_NONE);
    EXPECT_EQ(reply.value.f, -5.0f);
    // A lambda without captures converts to the plain function pointer the module holds. Once the
    // default is replaced, the same query succeeds with 2 * 2 = 4.
    m->get_parameter = [](t_module *x, int id, t_message *o)
    {
        o->kind = MESSAGE_VALUE;
        o->value.f = (float)id * 2.0f;
        o->module = x->index;
        return 0;
    };
    EXPECT_EQ(module_query_parameter(m, 2, &reply), 0);
    EXPECT_EQ(reply.value.f, 4.0f);
    EXPECT_EQ(module_query_parameter(nullptr, 2, &reply), 1);
    module_free(m);
}

TEST(GuiQueueWriter, WritesBuildMessagesFromTheReportingModule)
{
    t_module *m = probe_new("m");
    m->index = 42;
    auto level = number_parameter(1, "level", 10.0f);
    module_add_parameter(m, level.get(), 0);
    RecordingWriter writer;
    // Ids 7, 8 and 9 are not registered in the module: these three calls send what they are given
    // without looking up a parameter.
    writer.writeInt(m, 7, 99);
    writer.writeFloat(m, 8, 0.5f);
    writer.writeString(m, 9, "Saw");
    writer.writeQueryResult(m, 1);
    writer.writeQueryResult(m, 5); // unknown: nothing written
    writer.writeQueryResult(nullptr, 1);
    // Three direct writes and one successful query make four. The ASSERT ends the test here if any
    // is missing, before the indexing below.
    ASSERT_EQ(writer.messages.size(), 4u);
    EXPECT_EQ(writer.messages[0].kind, MESSAGE_MIDI_INT);
    EXPECT_EQ(writer.messages[0].value.i, 99);
    EXPECT_EQ(writer.messages[0].module, 42);
    EXPECT_EQ(writer.messages[1].kind, MESSAGE_MIDI_FLOAT);
    EXPECT_EQ(writer.messages[1].id, 8);
    EXPECT_EQ(writer.messages[2].kind, MESSAGE_TEXT);
    EXPECT_EQ(writer.texts, std::vector<std::string>{"Saw"});
    // A query result has the kind that get_parameter reports, not the MESSAGE_VALUE that
    // module_query_parameter gives for a ramp.
    EXPECT_EQ(writer.messages[3].kind, MESSAGE_MIDI_FLOAT);
    EXPECT_EQ(writer.messages[3].value.f, 10.0f);
    EXPECT_EQ(writer.messages[3].module, 42);
    module_free(m);
}
