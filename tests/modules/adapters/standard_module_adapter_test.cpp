/*
 * Builds modules from creation text through create_standard_module and checks what lands in the
 * t_module record, then drives the record's function slots by hand as an engine would. Each call
 * goes from a slot to the toy object behind it, and the toys report back through ToyLog or their
 * public fields. The log is shared by all tests, so the fixture clears it before each one, and a
 * test clears the events again when setup has already written some. Refused creations are told
 * apart by the last error text, and failures inside a toy by the exception that reaches the
 * caller.
 */
#include "modular/wires.h"
#include "modules/adapters/standard_module_adapter.h"
#include "platform/last_error.h"
#include "tests/modules/adapters/toy_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{
// Owns the modules made through create and frees them in TearDown, which also runs after an ASSERT
// has left the test body early. Tests that expect no module call create_standard_module directly
// and have nothing to hand over.
class StandardModuleAdapter : public ::testing::Test
{
protected:
    // Construction and destruction counts are compared with exact numbers, so what an earlier test
    // left in the log must not carry over.
    void SetUp() override { ToyLog::clear(); }
    void TearDown() override
    {
        for (t_module *m : modules)
            module_free(m);
    }
    template <typename T>
    t_module *create(const char *text)
    {
        t_module *m = create_standard_module<T>(text);
        // A refused creation gives null, which is returned to the test but not kept, so TearDown
        // frees real modules only.
        if (m != nullptr)
            modules.push_back(m);
        return m;
    }
    template <typename T>
    static T *object(t_module *m)
    {
        return standard_module_adapter::object<T>(m);
    }
    // Frees a module the test made, leaving the fixture nothing to free.
    void destroy(t_module *m)
    {
        // The pointer has to leave the list, or TearDown would free the same module a second time.
        modules.erase(std::remove(modules.begin(), modules.end(), m), modules.end());
        module_free(m);
    }
    std::vector<t_module *> modules;
};

// A decimal-comma locale that needs nothing installed.
struct CommaDecimal : std::numpunct<char>
{
    // The class inherits the facet id of numpunct<char>, so a locale built with it uses this in
    // place of its own number punctuation.
    char do_decimal_point() const override { return ','; }
};
} // namespace

TEST_F(StandardModuleAdapter, CreationTextGivesRateNameAndArguments)
{
    // The name is the first token after what the class reads for itself. PlainToy reads nothing,
    // so it is the third token; later tokens are dropped, and any run of blanks, tabs or newlines
    // separates.
    struct Case
    {
        const char *text;
        int rate;
        const char *name;
    } cases[] = {
        {"44100 1024 p1", 44100, "p1"},
        {"44100 1024 p1 ignored tokens", 44100, "p1"},
        {"48000 1024", 48000, ""}, // no name: an unnamed module, as before
        {"96000   512 \t  tabbed\n", 96000, "tabbed"},
    };
    for (const Case &c : cases)
    {
        t_module *m = create<PlainToy>(c.text);
        ASSERT_NE(m, nullptr) << c.text;
        EXPECT_EQ(object<PlainToy>(m)->rate(), c.rate) << c.text;
        EXPECT_STREQ(m->name, c.name) << c.text;
        EXPECT_STREQ(m->type_name, "plain_toy") << c.text;
        // The link runs both ways: the object is found from the record, and the object knows its
        // record.
        EXPECT_EQ(object<PlainToy>(m)->getOwner(), m) << c.text;
        EXPECT_EQ(m->num_inputs, 1);
        EXPECT_EQ(m->num_outputs, 1);
        EXPECT_EQ(object<PlainToy>(m)->zeroTable[63], 0.0f);
    }

    // ArgsToy's setup takes 0.5 and 2 from the stream, which leaves s1 as the next token and so as
    // the name.
    t_module *scaled = create<ArgsToy>("44100 1024 0.5 2 s1");
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(object<ArgsToy>(scaled)->offset, 0.5f);
    EXPECT_EQ(object<ArgsToy>(scaled)->scale, 2.0f);
    EXPECT_STREQ(scaled->name, "s1");
    EXPECT_EQ(scaled->num_inputs, 2);
    EXPECT_EQ(scaled->num_outputs, 3);

    // The 3 is read twice: readPortCounts turns it into 2 * 3 = 6 inputs and 2 outputs, then setup
    // stores it in channels. Both reads start right after the block size, and the name follows the
    // second.
    t_module *ports = create<PortsToy>("44100 1024 3 sel");
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->num_inputs, 6);
    EXPECT_EQ(ports->num_outputs, 2);
    EXPECT_EQ(object<PortsToy>(ports)->channels, 3u); // setup reads the count again
    EXPECT_STREQ(ports->name, "sel");
}

TEST_F(StandardModuleAdapter, NumbersAreReadInTheCLocale)
{
    // A stream takes the global locale when it is constructed. Under a decimal comma, reading
    // "0.25" would stop at the point and give 0, and ".25" would then fail as the scale. The new
    // locale owns the facet, so nothing here deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaDecimal));
    t_module *m = create<ArgsToy>("44100 1024 0.25 1.5 s1");
    // Restored before the first ASSERT, since a failing one returns at once and would leave the
    // comma locale to later tests.
    std::locale::global(previous);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(object<ArgsToy>(m)->offset, 0.25f);
    EXPECT_EQ(object<ArgsToy>(m)->scale, 1.5f);
}

TEST_F(StandardModuleAdapter, UnreadableCreationTextGivesNoModule)
{
    struct Case
    {
        // Every instantiation has the same signature, so one table can mix toy classes.
        t_module *(*create)(const char *);
        const char *text;
        const char *reason;
    } cases[] = {
        {create_standard_module<PlainToy>, "", "no sample rate and block size"},
        {create_standard_module<PlainToy>, "44100", "no sample rate and block size"},
        {create_standard_module<PlainToy>, "rate 1024 p", "no sample rate and block size"},
        {create_standard_module<PlainToy>, "44100 big p", "no sample rate and block size"},
        {create_standard_module<PlainToy>, "0 1024 p", "no sample rate and block size"},
        {create_standard_module<PlainToy>, "-44100 1024 p", "no sample rate and block size"},
        // The arguments would take the name, or fail to read.
        {create_standard_module<ArgsToy>, "44100 1024 s1", "unreadable arguments"},
        {create_standard_module<ArgsToy>, "44100 1024 0.5 s1", "unreadable arguments"},
        {create_standard_module<ArgsToy>, "44100 1024 0.5 2", "name was read as an argument"},
        {create_standard_module<ArgsToy>, "44100 1024", "unreadable arguments"},
        {create_standard_module<PortsToy>, "44100 1024 sel", "unreadable port counts"},
        {create_standard_module<PortsToy>, "44100 1024 4294967295 sel", "out of range"},
        {create_standard_module<PortsToy>, "44100 1024 2049 sel", "out of range"}, // 4098 inputs
        {create_standard_module<OtherBaseFirstToy>, "44100 1024 o", "not the first base"},
    };
    for (const Case &c : cases)
    {
        // Overwrites the message of the row before; several rows share a reason, and a stale text
        // could otherwise satisfy the search below.
        last_error_set("none");
        EXPECT_EQ(c.create(c.text), nullptr) << '"' << c.text << '"';
        EXPECT_NE(last_error_text().find(c.reason), std::string::npos)
            << '"' << c.text << "\": " << last_error_text();
    }
    // A null text is refused with a reason of its own, apart from the empty text in the first row.
    EXPECT_EQ(create_standard_module<PlainToy>(nullptr), nullptr);
    EXPECT_NE(last_error_text().find("no creation text"), std::string::npos);
    // Every object made on the way was destroyed again (AddressSanitizer checks the blocks).
    EXPECT_EQ(ToyLog::constructed(), ToyLog::destroyed());
}

TEST_F(StandardModuleAdapter, SlotsForwardAndKeepEngineDefaults)
{
    t_module plain{};
    module_init(&plain, 0, 0); // the engine defaults, to compare with
    t_module *m = create<PlainToy>("44100 1024 p");
    ASSERT_NE(m, nullptr);
    // PlainToy never enables idle processing, so both slots stay null; ArgsToy shows the other
    // case for process_idle.
    EXPECT_EQ(m->tick, nullptr);
    EXPECT_EQ(m->process_idle, nullptr);
    EXPECT_EQ(m->set_parameter, plain.set_parameter);
    EXPECT_EQ(m->save_state, plain.save_state);
    EXPECT_EQ(m->save_part, plain.save_part);
    EXPECT_EQ(m->load_part, plain.load_part);
    EXPECT_EQ(m->get_parameter, plain.get_parameter);
    EXPECT_EQ(m->set_sample_rate, plain.set_sample_rate);
    EXPECT_EQ(m->set_midi_channel, plain.set_midi_channel);
    EXPECT_EQ(m->get_midi_channel, plain.get_midi_channel);
    // The engine's load_state is looked up in the object, which keeps it while the slot serves the
    // adapter. That is how a load can run the default reader and then call stateLoaded.
    EXPECT_EQ(object<PlainToy>(m)->getSavedLoadState(), plain.load_state);
    EXPECT_FALSE(object<PlainToy>(m)->isIdleProcessing());
    // plain is a record on the stack that no creator made, so its parameter list is freed by
    // itself instead of through module_free.
    param_list_free(plain.params);

    // A class that keeps every default answers 0 throughout.
    for (int kind : {0, 2, 7, 12, 19})
    {
        EXPECT_EQ(m->accepts_message(m, kind), 0) << kind;
        EXPECT_EQ(m->handle_message(m, kind, nullptr), 0) << kind;
    }
    EXPECT_EQ(m->set_data(m, "synth_created", 0), 0);
    std::istringstream state("gain 1\n}\n");
    EXPECT_EQ(m->load_state(m, state), 0);
    m->reset(m);

    // process goes to the class's process with the frame count.
    std::vector<float> in = {1.0f, 2.0f, 3.0f}, out(3, 0.0f);
    // One input and one output at two entries each make 4, inputs first: the input buffer is entry
    // 0 and the output buffer entry 2. The array must come from the heap because the module frees
    // it, while the sample buffers stay with the vectors.
    m->signals = (float **)calloc(4, sizeof(float *)); // {buffer, null} per port; freed with m
    m->signals[0] = in.data();
    m->signals[2] = out.data();
    m->process(m, 3);
    EXPECT_EQ(out, (std::vector<float>{2.0f, 4.0f, 6.0f}));
    // Each output is twice its input. The log holds this single event because nothing PlainToy
    // inherits writes to it.
    EXPECT_EQ(ToyLog::events(), (std::vector<std::string>{"process 3"}));
}

TEST_F(StandardModuleAdapter, OverriddenHooksAreReached)
{
    t_module *m = create<ArgsToy>("44100 1024 0 1 a1");
    ASSERT_NE(m, nullptr);
    ArgsToy *x = object<ArgsToy>(m);
    // Registration in setup already notified the class, once per parameter, before the creator
    // returned.
    EXPECT_EQ(ToyLog::events(), (std::vector<std::string>{"changed 1/0", "changed 2/0"}));
    EXPECT_NE(m->process_idle, nullptr); // the class enabled idle processing itself

    EXPECT_EQ(m->accepts_message(m, 19), 1);
    EXPECT_EQ(m->accepts_message(m, 18), 0);
    // The text has a null in the middle: 7 + 1 + 4 = 12 bytes, and sizeof gives 13 with the
    // terminator. A handler that measured the string itself would stop at 7. The length also has
    // to be passed as a size_t, the type the handler reads from the variable arguments.
    const char bytes[] = "payload\0tail";
    EXPECT_EQ(m->handle_message(m, 19, bytes, sizeof bytes - 1), 1); // answer 2 becomes 1
    EXPECT_EQ(x->received, std::string(bytes, sizeof bytes - 1));
    EXPECT_EQ(m->handle_message(m, 3, nullptr), 0);

    ToyLog::events().clear();
    // The 7 comes back unchanged, unlike the handler's 2 above, which is reduced to 1.
    EXPECT_EQ(m->set_data(m, "synth_created", 13), 7);
    // Calls the slot directly; id 2 and the how value 2 must arrive in that order as given.
    m->parameter_changed(m, 2, 2);
    EXPECT_EQ(ToyLog::events(), (std::vector<std::string>{"data synth_created 13", "changed 2/2"}));

    // The default resetSmoothing snaps the collected ramp to its target.
    x->level.ramp.rampTo(0.5f);
    // The ramp length of 100 from setup keeps the level on its way. Were it already at rest, the
    // checks after reset would prove nothing.
    ASSERT_TRUE(x->level.ramp.isRamping());
    m->reset(m);
    EXPECT_EQ(x->level.ramp.current, 0.5f);
    EXPECT_EQ(x->level.ramp.remaining, 0);

    // A handler inherited from an intermediate base is reached the same way.
    t_module *inheriting = create<InheritingToy>("44100 1024 i1");
    ASSERT_NE(inheriting, nullptr);
    EXPECT_EQ(inheriting->accepts_message(inheriting, 5), 1);
    EXPECT_EQ(inheriting->handle_message(inheriting, 5, 42), 1);
    EXPECT_EQ(object<InheritingToy>(inheriting)->taken, 42);
}

TEST_F(StandardModuleAdapter, StateLoadsThroughTheDefaultReaderThenStateLoaded)
{
    t_module *m = create<ArgsToy>("44100 1024 0 1 a1");
    ASSERT_NE(m, nullptr);
    // Both modules in this test are marked as saved before state is read into them or written from
    // them.
    module_set_saved(m, 1);
    // Drops the two registration events, which end in /0, so that the list below holds what
    // loading causes. Those end in /1, and stateLoaded comes after the last parameter has been
    // set.
    ToyLog::events().clear();
    std::istringstream state("args_toy a1 version 1\n{\n gain 0.75\n level 0.25\n}\n");
    EXPECT_EQ(module_read_state(m, state, true), 0);
    EXPECT_EQ(ToyLog::events(),
              (std::vector<std::string>{"changed 1/1", "changed 2/1", "stateLoaded"}));
    EXPECT_EQ(object<ArgsToy>(m)->gain.value, 0.75f);
    // level is smoothed, so the loaded number is checked as the target; the current value may
    // still be ramping towards it.
    EXPECT_EQ(object<ArgsToy>(m)->level.getTargetValue(), 0.25f);

    // Saved through the engine default and read back into a second module.
    std::ostringstream saved;
    module_write_state(m, saved, "");
    t_module *copy = create<ArgsToy>("44100 1024 0 1 a1");
    ASSERT_NE(copy, nullptr);
    module_set_saved(copy, 1);
    std::istringstream again(saved.str());
    module_read_state(copy, again, true);
    EXPECT_EQ(object<ArgsToy>(copy)->gain.value, 0.75f);
}

TEST_F(StandardModuleAdapter, DestroyCallsReleaseThenTheDestructorOnce)
{
    t_module *m = create<ArgsToy>("44100 1024 0 1 a1");
    t_module *plain = create<PlainToy>("44100 1024 p1");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(plain, nullptr);
    // Setup logged its parameter events, and they would stand in front of release.
    ToyLog::events().clear();
    destroy(m);
    EXPECT_EQ(ToyLog::events(), (std::vector<std::string>{"release", "destructor"}));
    ToyLog::events().clear();
    destroy(plain);
    // PlainToy does not override release, so the inherited one leaves no trace and the destructor
    // is the single event.
    EXPECT_EQ(ToyLog::events(), (std::vector<std::string>{"destructor"}));
    // The counters were not cleared along with the events, so they cover both modules: two made,
    // two destroyed, neither twice.
    EXPECT_EQ(ToyLog::constructed(), 2);
    EXPECT_EQ(ToyLog::destroyed(), 2);
}

TEST_F(StandardModuleAdapter, ExceptionsFreeTheBlockAndReachTheCaller)
{
    // setup throws after the object is complete, so release and the destructor still run before
    // the exception gets out. No pointer is returned, so the fixture has nothing to free.
    EXPECT_THROW(create_standard_module<ThrowingToy>("44100 1024 t1"), std::runtime_error);
    EXPECT_EQ(ToyLog::constructed(), 1);
    EXPECT_EQ(ToyLog::destroyed(), 1);
    // ThrowingToy's destructor counts but writes no event, hence release alone.
    EXPECT_EQ(ToyLog::events(), (std::vector<std::string>{"release"}));
    // Here the constructor itself throws, so there is no finished object to release or destroy,
    // and just the base part and the block have to be undone.
    EXPECT_THROW(create_standard_module<ThrowingConstructorToy>("44100 1024 t2"),
                 std::runtime_error);
    // AddressSanitizer reports the blocks, parameter lists and the vector if they leak.
}

TEST_F(StandardModuleAdapter, ARefusingSetupGivesNoModuleAndSaysWhy)
{
    // A refusal is undone like an exception, with release and then the destructor, but the caller
    // gets null and a message instead of a throw.
    EXPECT_EQ(create_standard_module<RefusingToy>("44100 1024 r1"), nullptr);
    // The whole text is compared: type name, creation text in quotes, the reason handed to
    // refuseSetup, and a closing newline.
    EXPECT_EQ(last_error_text(),
              "can't create refusing_toy from \"44100 1024 r1\": its inner part is missing\n");
    EXPECT_EQ(ToyLog::events(), (std::vector<std::string>{"release"}));
    EXPECT_EQ(ToyLog::constructed(), 1);
    EXPECT_EQ(ToyLog::destroyed(), 1);
}
