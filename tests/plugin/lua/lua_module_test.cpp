/*
 * Tests the graph module whose processing, set and get functions live in Lua registry tables under
 * the module's name. The creation text carries the address of a script state, which must have been
 * accepted and still be open. The fixture accepts a state, fills the tables, creates the module,
 * hangs it in a root and lets a signal pool assign its buffers, in that order. Tests then call the
 * module's own function pointers and look at the buffers, the recorded script calls and the saved
 * text. Several also check that the Lua stack is left as it was found.
 */
#include "modular/signal_pool.h"
#include "modular/signals.h"
#include "modular/wires.h"
#include "platform/text_scan.h"
#include "plugin/lua/LuaState.h"
#include "plugin/lua/lua_module.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// The state travels as a printed pointer, so the module finds its script through this text alone.
std::string creation_text(lua_State *L, int inputs, int outputs, const char *name)
{
    return text_format("44100 1024 %d %d %p %s", inputs, outputs, (void *)L, name);
}

// A root holding one lua_module "lm" with two inputs and one output, its signal table from a
// real pool, and the registry tables a graph host makes before its script runs.
class LuaModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This has to come before the creation below, which returns null for a state that was not
        // accepted.
        acceptLuaModuleState(lua.get());
        ASSERT_EQ(lua.run("local r = debug.getregistry()\n"
                          "for _, k in ipairs{'PROCESS', 'SET', 'GET', 'INPUTS', 'OUTPUTS'} do\n"
                          "  r['LUA_SYNTH_MODULE_' .. k] = {} end\n"
                          "r.LUA_SYNTH_MODULE_INPUTS.lm = {}\n"
                          "r.LUA_SYNTH_MODULE_OUTPUTS.lm = {}\n"
                          "R = r"),
                  "");
        m = create_lua_module(creation_text(lua.get(), 2, 1, "lm").c_str());
        ASSERT_NE(m, nullptr);
        module_append_child(root, m);
        // Buffers are handed out over the finished tree, so the module must already be appended.
        signal_pool_assign_tree(pool, root);
    }
    void TearDown() override
    {
        // The modules go before the pool their signals came from. The script state is a member of
        // the fixture and outlives both, so the module can still reach it while being freed.
        module_free(root);
        signal_pool_free(pool);
    }
    // Runs one block and checks that the module left nothing on the Lua stack, after script errors
    // as well.
    void process(int n)
    {
        const int top = lua_gettop(lua.get());
        m->process(m, n);
        EXPECT_EQ(lua_gettop(lua.get()), top);
    }
    // Integer messages carry their value in another member than the rest, so the kind decides
    // which one is written. The result is 1 when the module took the message and 0 when it did
    // not.
    int set(int kind, int id, float value)
    {
        t_message message{};
        message.kind = kind;
        message.id = id;
        if (kind == MESSAGE_MIDI_INT)
            message.value.i = (int)value;
        else
            message.value.f = value;
        return m->set_parameter(m, &message);
    }
    std::string saved(const char *indent = " ")
    {
        std::ostringstream out;
        m->save_state(m, out, indent);
        return out.str();
    }

    LuaTestState lua;
    t_module *root = module_new_root_container("44100 1024 0 0 main_synth ls");
    t_signal_pool *pool = signal_pool_new(512);
    t_module *m = nullptr;
};
} // namespace

TEST(LuaModuleCreation, ReadsItsTextAndAcceptsOnlyLiveStates)
{
    LuaTestState accepted;
    acceptLuaModuleState(accepted.get());
    LuaTestState other; // never accepted
    t_module *m = create_lua_module(creation_text(accepted.get(), 3, 2, "voice").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->type_name, "lua_module");
    EXPECT_STREQ(m->name, "voice");
    EXPECT_EQ(m->num_inputs, 3);
    EXPECT_EQ(m->num_outputs, 2);
    EXPECT_EQ(m->tick, nullptr);
    module_free(m);

    // The text is made while this state is open and used after it is closed, so the address is
    // well formed but must be refused.
    lua_State *closed = createLuaState(nullptr);
    acceptLuaModuleState(closed);
    const std::string closedText = creation_text(closed, 1, 1, "late");
    closeLuaState(closed);
    // Covers missing fields, a null address, a state never accepted, negative counts and counts
    // that are too large, such as 4097 inputs. Each must give null instead of a module.
    for (const std::string &text :
         {std::string(""), std::string("44100 1024 1 1"), std::string("44100 1024 1 1 0x0 x"),
          creation_text(other.get(), 1, 1, "x"), creation_text(accepted.get(), -1, 1, "x"),
          creation_text(accepted.get(), 1, -2, "x"), creation_text(accepted.get(), 4097, 1, "x"),
          creation_text(accepted.get(), 1, 2000000000, "x"), closedText})
        EXPECT_EQ(create_lua_module(text.c_str()), nullptr) << '"' << text << '"';
}

TEST_F(LuaModule, ProcessGetsBlockLengthAndBuffersEachBlock)
{
    // The script records what it was handed, including whether the inputs are the very table from
    // the registry, then writes to its output and to an unconnected input.
    ASSERT_EQ(lua.run("R.LUA_SYNTH_MODULE_PROCESS.lm = function(n, inputs, outputs)\n"
                      "  seen = {n, #inputs, #outputs, inputs[1][1], inputs == "
                      "R.LUA_SYNTH_MODULE_INPUTS.lm}\n"
                      "  outputs[1]:Init(0.5); outputs[1][n] = n\n"
                      "  inputs[1]:Init(9) -- a free input: its block is the module's own\n"
                      "end"),
              "");
    process(64);
    EXPECT_EQ(lua.eval("unpack(seen)"), "64,2,1,0,true");
    const float *out = module_output(m, 1);
    EXPECT_EQ(out[0], 0.5f);
    // Lua counts from 1, so element 64 in the script is out[63] here.
    EXPECT_EQ(out[63], 64.0f);
    // Writing 9 into the free input must not reach the pool's silence buffer.
    EXPECT_EQ(pool->silence.buffer[0], 0.0f);
    process(32);
    EXPECT_EQ(lua.eval("unpack(seen)"), "32,2,1,0,true"); // the free input is silent again
}

TEST_F(LuaModule, ScriptErrorsAndMissingFunctionsLeaveTheBlockAndStack)
{
    ASSERT_EQ(lua.run("R.LUA_SYNTH_MODULE_PROCESS.lm = function(n, i, o)\n"
                      "  o[1]:Init(0.25); error('boom') end"),
              "");
    process(16);
    EXPECT_EQ(module_output(m, 1)[0], 0.25f); // written before the error
    ASSERT_EQ(lua.run("R.LUA_SYNTH_MODULE_PROCESS.lm = nil"), "");
    // A marker value: it survives only if a block without a process function leaves the output
    // alone.
    module_output(m, 1)[0] = 7.0f;
    process(16);
    EXPECT_EQ(module_output(m, 1)[0], 7.0f);
    ASSERT_EQ(lua.run("R.LUA_SYNTH_MODULE_PROCESS.lm = function() end\n"
                      "R.LUA_SYNTH_MODULE_OUTPUTS = nil"),
              "");
    process(16); // a missing table skips the block too
}

TEST_F(LuaModule, SetRemembersValuesAndStateTextListsThemInIdOrder)
{
    EXPECT_EQ(set(MESSAGE_MIDI_FLOAT, 3, 0.25f), 0); // no set function yet: nothing remembered
    EXPECT_EQ(saved(), "");
    ASSERT_EQ(lua.run("calls = {}\n"
                      "R.LUA_SYNTH_MODULE_SET.lm = function(id, v)\n"
                      "  calls[#calls + 1] = id .. '=' .. v; if id == 9 then error('bad') end end"),
              "");
    EXPECT_EQ(set(MESSAGE_MIDI_FLOAT, 3, 0.25f), 1);
    EXPECT_EQ(set(MESSAGE_MIDI_INT, 1, 2.0f), 1);
    EXPECT_EQ(set(MESSAGE_VALUE, 9, 0.1f), 1); // an erroring set still remembers its value
    // 0.1 arrives as a float widened to a double, hence the long digits; the integer message
    // arrives as a plain 2.
    EXPECT_EQ(lua.eval("table.concat(calls, ' ')"), "3=0.25 1=2 9=0.10000000149012");
    // The values were set in the order 3, 1, 9 but are listed by id. 0.1 is written short, not
    // with the digits the script saw.
    EXPECT_EQ(saved(), "  1 2\n  3 0.25\n  9 0.1\n");
    EXPECT_EQ(set(MESSAGE_TEXT, 4, 0.0f), 0);

    // Loading goes through the set function and merges: 1 and 4 take new values, while 3 and 9
    // keep theirs.
    std::istringstream text("1 5\n  4 -0.5\n}\nafter");
    m->load_state(m, text);
    EXPECT_EQ(lua.eval("calls[4], calls[5]"), "1=5,4=-0.5");
    EXPECT_EQ(saved(""), " 1 5\n 3 0.25\n 4 -0.5\n 9 0.1\n");
    std::string rest;
    text >> rest;
    EXPECT_EQ(rest, "after"); // the block's brace was consumed, nothing more
}

TEST_F(LuaModule, StateTextValuesReadBackExactly)
{
    ASSERT_EQ(lua.run("R.LUA_SYNTH_MODULE_SET.lm = function() end"), "");
    const float value = 0.123456789f;
    set(MESSAGE_MIDI_FLOAT, 2, value);
    // Saved text has no closing brace of its own, so one is added to end the block. The value is
    // then overwritten with 0, so a correct result can only come from the text.
    std::istringstream text(saved() + "}");
    set(MESSAGE_MIDI_FLOAT, 2, 0.0f);
    m->load_state(m, text);
    float back = 0.0f;
    // The id is skipped and not counted, so one converted value is a full match.
    ASSERT_EQ(text_scan(saved().c_str(), "%*d %f", &back), 1);
    EXPECT_EQ(back, value);
}

TEST_F(LuaModule, MalformedStateTextNeitherHangsNorSetsGarbage)
{
    ASSERT_EQ(lua.run("calls = 0; R.LUA_SYNTH_MODULE_SET.lm = function() calls = calls + 1 end"),
              "");
    // In '1 2 3' the first pair is complete and is set; the 3 has no value after it. 1e39 is a
    // valid double but lies beyond the float limit of about 3.4e38, so it is refused like
    // infinity.
    for (const char *bad : {"", "1", "1 ", "x 1 }", "1 y }", "1 2 3", "{ }", "2 1e99999 }",
                            "2 -inf }", "2 nan }", "2 1e39 }"})
    {
        std::istringstream text(bad);
        m->load_state(m, text);
    }
    // Only "1 2 3" sets (1 = 2): a value that is no finite number never reaches the script.
    EXPECT_EQ(lua.eval("calls"), "1");
}

TEST_F(LuaModule, GetAnswersNumbersOnly)
{
    // Id 4 matches no branch and returns nothing, so it counts as unanswered, like the text and
    // the error.
    ASSERT_EQ(lua.run("R.LUA_SYNTH_MODULE_GET.lm = function(id)\n"
                      "  if id == 1 then return 0.75 elseif id == 2 then return 'x'\n"
                      "  elseif id == 3 then error('no') end end"),
              "");
    // A recognisable number that the module must copy into its replies.
    m->index = 612;
    struct Case
    {
        int id;
        int answer;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 1}};
    for (const Case &c : cases)
    {
        t_message reply{};
        // Starts with the wrong kind, so the check below proves that a successful answer sets it.
        reply.kind = MESSAGE_MIDI_INT;
        const int top = lua_gettop(lua.get());
        EXPECT_EQ(m->get_parameter(m, c.id, &reply), c.answer) << c.id;
        EXPECT_EQ(lua_gettop(lua.get()), top);
        if (c.answer == 0)
        {
            EXPECT_EQ(reply.kind, MESSAGE_MIDI_FLOAT);
            EXPECT_EQ(reply.value.f, 0.75f);
            EXPECT_EQ(reply.module, 612);
        }
    }
}

TEST_F(LuaModule, BuffersKeptByScriptsAreDetachedWhenTheModuleGoes)
{
    ASSERT_EQ(lua.run("R.LUA_SYNTH_MODULE_PROCESS.lm = function(n, i, o) kept = o[1] end"), "");
    process(8);
    // While the module lives, a buffer kept in a global can still be written outside process.
    EXPECT_EQ(lua.run("kept[1] = 1"), "");
    module_free(root);
    // TearDown frees root again, so a new container has to take the place of the freed one.
    root = module_new_root_container("44100 1024 0 0 main_synth ls");
    // A buffer object the script still holds raises an error after the module has gone, instead of
    // writing into memory that was given back.
    EXPECT_NE(lua.run("kept[1] = 1").find("no longer attached"), std::string::npos);
}

TEST_F(LuaModule, ValuesBeyondTheTableAreCounted)
{
    ASSERT_EQ(lua.run("R.LUA_SYNTH_MODULE_SET.lm = function() end"), "");
    // Runs three ids past the capacity: the first LUA_MODULE_MAX_VALUES fill the table, and the
    // rest are only counted.
    for (int id = 0; id < LUA_MODULE_MAX_VALUES + 3; ++id)
        set(MESSAGE_MIDI_FLOAT, id, 1.0f);
    set(MESSAGE_MIDI_FLOAT, 5, 2.0f); // a known id is still updated
    // Updating id 5 needs no new place, so the count stays at 3.
    EXPECT_EQ(lua_module_dropped_values(m), 3u);
    EXPECT_NE(saved().find("  5 2\n"), std::string::npos);
}

// A state closed before the graph goes took the module's buffers with it: freeing the module
// then must not write into them or unreference in the closed state.
TEST(LuaModuleCreation, StateClosedBeforeTheModuleIsFreed)
{
    // A bare state, since the test has to close it itself in the middle.
    lua_State *L = luaL_newstate();
    acceptLuaModuleState(L);
    t_module *root = module_new_root_container("44100 1024 0 0 main_synth ls");
    t_module *m = create_lua_module(creation_text(L, 2, 1, "lm").c_str());
    ASSERT_NE(m, nullptr);
    module_append_child(root, m);
    // The close comes before the module is freed, the reverse of the fixture's order.
    lua_close(L);
    module_free(root);
    // The closed state's address is no longer accepted, so a new module cannot attach to it.
    EXPECT_EQ(create_lua_module(creation_text(L, 2, 1, "again").c_str()), nullptr);
}
