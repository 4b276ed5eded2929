// Selectors: one of N inputs to the output, the position clamped to the inputs there are.
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modules/catalogue/creator_links.h"
#include "modules/control/creators.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/LuaSynthFixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>

TEST(Selector, PositionsAreClampedToTheInputs)
{
    // The creation text holds sample rate, block size, number of inputs and name.
    ModuleBench t(create_selector("44100 512 3 sel"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_EQ(t.m->num_inputs, 3);
    // Each input carries a constant of its own, 10, 20 and 30, so the output value tells which one
    // was selected.
    for (int k = 1; k <= 3; ++k)
        t.input(k, std::vector<float>(8, (float)(10 * k)));
    // The position counts from 0 while input counts from 1: a position of 7 is held at 2, reported
    // as 2 and plays input 3, which gives 30. Fractions are cut off, so 1.9 selects position 1,
    // and NaN counts as 0.
    struct Case
    {
        int kind;
        float position;
        int input, reported;
    } cases[] = {
        {MESSAGE_MIDI_FLOAT, 7.0f, 3, 2}, {MESSAGE_MIDI_INT, -2.0f, 1, 0},
        {MESSAGE_VALUE, 1.9f, 2, 1},      {MESSAGE_MIDI_FLOAT, NAN, 1, 0},
        {MESSAGE_MIDI_INT, 2.0f, 3, 2},   {MESSAGE_NONE, 2.0f, 1, 0}}; // other kinds count as 0
    for (const Case &c : cases)
    {
        // The cases share one module and their order matters: the last one follows a position of
        // 2, so the 0 it expects shows that a message of another kind resets the position rather
        // than being ignored.
        t.set(1, c.kind, c.position);
        t.process(8);
        EXPECT_EQ(t.out[0][7], (float)(10 * c.input)) << c.position;
        t.m->tick(t.m);
        EXPECT_EQ(t.out[0][0], (float)(10 * c.input)) << c.position;
        const auto answer = t.get(1);
        EXPECT_EQ(answer.first, 0);
        // The answer is a whole number whatever kind of message set the position.
        EXPECT_EQ(answer.second.kind, MESSAGE_MIDI_INT);
        EXPECT_EQ(answer.second.value.i, c.reported) << c.position;
    }
    EXPECT_EQ(t.get(2).first, 1) << "only id 1 is a parameter";
}

// The input count must be a whole number above 0 and not as large as 4097, and a name must follow
// it; the last text has a count but no name.
TEST(Selector, CreationTextsWithoutInputsGiveNoModule)
{
    for (const char *text :
         {"", "44100 512 sel", "44100 512 0 sel", "44100 512 -3 sel", "44100 512 4097 sel",
          "44100 512 two sel", "44100 512 2.5 sel", "44100 512 3x sel", "44100 512 3"})
        EXPECT_EQ(create_selector(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_selector(nullptr), nullptr);
}

TEST(Selector, StateLoadClampsAndPostsThePositionOfASavedModule)
{
    for (const bool saved : {true, false})
    {
        ModuleBench t(create_selector("44100 512 3 sel"));
        RecordingListener listener;
        attach_listener(t.m, &listener);
        module_set_saved(t.m, saved ? 1 : 0);
        // Position 7 is out of range for three inputs, and the word after the brace belongs to the
        // next reader of the stream.
        std::istringstream in(" state 7\n}\nnext");
        t.m->load_state(t.m, in);
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "next") << "reading stops at the closing brace";
        EXPECT_EQ(t.get(1).second.value.i, 2);
        if (!saved)
        {
            // The position was still loaded and clamped; just the report is withheld from a module
            // not marked as saved.
            EXPECT_TRUE(listener.messages.empty());
            continue;
        }
        ASSERT_EQ(listener.messages.size(), 1u);
        EXPECT_EQ(listener.messages[0].id, 1);
        // The listener gets the clamped position, not the 7 in the text.
        EXPECT_EQ(listener.messages[0].value.i, 2);
    }
}

TEST(Selector, CatalogueSelectorsByNameRenderAndRoundTripTheirState)
{
    LuaSynthFixture f(R"(
return function(lib)
    lib.add('a', 'test_node', '0 1 0.25 0 0')
    lib.add('b', 'test_node', '0 1 0.5 0 0')
    lib.add('sel', 'selector3', '3')
    lib.connect('a', 1, 'sel', 1)
    lib.connect('b', 1, 'sel', 2)
    lib.add('out', 'stereo_audio_out')
    lib.connect('sel', 1, 'out', 1)
    lib.add('two', 'selector2', '2')
    lib.add('four', 'selector4', '4')
end)");
    // The script names its types as text, so they are registered before the sample rate is set and
    // the modules are looked up.
    register_lua_synth_extra_types(&f.repository);
    for (const char *type : {"selector2", "selector3", "selector4"})
        f.repository.addCustomModuleType(type, findLinkedCreator(type));
    ASSERT_EQ(f.engine->setSampleRate(44100.0f), 1);
    t_module *sel = f.graph()->findModule("sel");
    ASSERT_NE(sel, nullptr);
    EXPECT_STREQ(sel->type_name, "selector3");
    ASSERT_NE(f.graph()->findModule("four"), nullptr);
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = 1;
    // Position 1 is the second input, fed by b, so the output should carry 0.5 and not the 0.25 of
    // a.
    message.value.i = 1;
    sel->set_parameter(sel, &message);
    std::vector<float> left(64), right(64);
    float *outputs[2] = {left.data(), right.data()};
    MidiEventList midi;
    HostTimeInfo time;
    ASSERT_EQ(f.engine->process(&midi, nullptr, nullptr, outputs, 64, 0, 2, &time), 1);
    EXPECT_EQ(left[63], 0.5f);

    const std::string saved = f.saveState();
    EXPECT_NE(saved.find("selector3 sel"), std::string::npos) << saved;
    EXPECT_NE(saved.find(" state      1\n"), std::string::npos) << saved;
    message.value.i = 2;
    sel->set_parameter(sel, &message);
    // The state has to differ before the old text is loaded, or the final comparison would hold
    // even if loading did nothing.
    ASSERT_NE(f.saveState(), saved);
    EXPECT_GE(f.engine->dispatch(DSP_LOAD_STATE, (void *)saved.c_str(), nullptr), 0);
    EXPECT_EQ(f.saveState(), saved);
}
