#include "plugin/lua/lua_synth_buffer.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Two buffers a and b over blocks the test owns.
class BufferScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lua_synth_buffer_push(lua.get(), a.data());
        lua_setglobal(lua.get(), "a");
        lua_synth_buffer_push(lua.get(), b.data());
        lua_setglobal(lua.get(), "b");
    }

    std::vector<float> a = std::vector<float>(LUA_SYNTH_BUFFER_SAMPLES, 1.0f);
    std::vector<float> b = std::vector<float>(LUA_SYNTH_BUFFER_SAMPLES, 2.0f);
    LuaTestState lua;
};

bool all_equal(const std::vector<float> &x, float value)
{
    for (float v : x)
        if (v != value)
            return false;
    return true;
}
} // namespace

TEST_F(BufferScript, MethodsWorkOnAllSamplesInPlace)
{
    struct Case
    {
        const char *chunk;
        float expected;
    } cases[] = {
        {"a:Add(b, 0.5)", 2.0f}, {"a:Add(b)", 3.0f},      {"a:Add(0.25)", 1.25f},
        {"a:Init()", 0.0f},      {"a:Init(-0.5)", -0.5f}, {"a:Copy(b)", 2.0f},
        {"a:Multiply(3)", 3.0f}, {"a:Multiply(b)", 2.0f}, {"a:Add(a)", 2.0f},
    };
    for (const Case &c : cases)
    {
        a.assign(a.size(), 1.0f);
        EXPECT_EQ(lua.eval(c.chunk), "") << c.chunk; // methods return nothing
        EXPECT_TRUE(all_equal(a, c.expected)) << c.chunk << " gave " << a[0];
        EXPECT_TRUE(all_equal(b, 2.0f)) << c.chunk;
    }
}

TEST_F(BufferScript, SamplesAreNumberedOneTo512)
{
    ASSERT_EQ(lua.run("a[1] = 0.1; a[512] = -7"), "");
    EXPECT_EQ(a[0], 0.1f); // stored as a 32-bit float
    EXPECT_EQ(a[511], -7.0f);
    EXPECT_EQ(lua.eval("a[1] == 0.1, a[512], b[2]"), "false,-7,2");
    for (const char *index : {"0", "513", "-1", "1.5", "1/0", "0/0"})
    {
        const std::string text(index);
        EXPECT_NE(lua.run("local x = a[" + text + "]").find("Bad buffer index"), std::string::npos)
            << index;
        EXPECT_NE(lua.run("a[" + text + "] = 1").find("Bad buffer index"), std::string::npos)
            << index;
    }
    EXPECT_TRUE(all_equal(b, 2.0f));
}

TEST_F(BufferScript, WrongKeysAndOperandsAreLuaErrors)
{
    struct Case
    {
        const char *chunk;
        const char *error;
    } cases[] = {
        {"local f = a.Subtract", "Unknown buffer method: Subtract"},
        {"a:Add('x')", "(number or buffer expected, got string)"},
        {"a:Multiply({})", "number or buffer expected, got table"},
        {"a:Copy(3)", "LUA_SYNTH_BUFFER_TYPE expected, got number"},
        {"a:Copy()", "LUA_SYNTH_BUFFER_TYPE expected, got no value"},
        {"a.Add(5)", "LUA_SYNTH_BUFFER_TYPE expected, got number"},
        {"a:Init('loud')", "number expected, got string"},
        {"a[1] = 'x'", "number expected, got string"},
        {"local x = a[true]", "number expected, got boolean"},
        // Other user data never pass for a buffer, whatever reaches the metamethods.
        {"a:Add(io.stdout)", "number or buffer expected, got userdata"},
        {"a:Copy(io.stdout)", "LUA_SYNTH_BUFFER_TYPE expected, got userdata"},
        {"local x = getmetatable(a).__index(io.stdout, 1)",
         "LUA_SYNTH_BUFFER_TYPE expected, got userdata"},
        {"getmetatable(a).__newindex(stringToPtr('0x10'), 1, 0)",
         "LUA_SYNTH_BUFFER_TYPE expected, got userdata"},
        {"a.Init(io.stdout)", "LUA_SYNTH_BUFFER_TYPE expected, got userdata"},
    };
    for (const Case &c : cases)
        EXPECT_NE(lua.run(c.chunk).find(c.error), std::string::npos)
            << c.chunk << ": " << lua.run(c.chunk);
    EXPECT_TRUE(all_equal(a, 1.0f));
}

TEST_F(BufferScript, OnlyBuffersCarryTheType)
{
    // Light user data stays plain: no metatable is set on every pointer of the state.
    EXPECT_EQ(lua.eval("type(a), getmetatable(stringToPtr('0x10'))"), "userdata,nil");
    lua_pushlightuserdata(lua.get(), a.data());
    EXPECT_EQ(lua_synth_buffer_to(lua.get(), -1), nullptr);
    lua_pop(lua.get(), 1);
    lua_getglobal(lua.get(), "a");
    ASSERT_NE(lua_synth_buffer_to(lua.get(), -1), nullptr);
    EXPECT_EQ(lua_synth_buffer_to(lua.get(), -1)->samples, a.data());
    // A detached buffer refuses every use.
    lua_synth_buffer_to(lua.get(), -1)->samples = nullptr;
    lua_pop(lua.get(), 1);
    for (const char *chunk : {"local x = a[1]", "a[1] = 1", "a:Init()", "b:Copy(a)"})
        EXPECT_NE(lua.run(chunk).find("Buffer is no longer attached to a module."),
                  std::string::npos)
            << chunk;
    EXPECT_TRUE(all_equal(b, 2.0f));
}
