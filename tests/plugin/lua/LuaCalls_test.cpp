/*
 * Pins down how C++ runs Lua code: from text, by function name, or as a call already prepared on
 * the stack. An error in Lua must come back as a failed result and never escape into the caller.
 * The helpers differ in what they leave behind, so many checks end with the stack height:
 * runLuaChunk copies its results out, while the others leave them on the stack for the caller to
 * clear. The last test covers the opposite direction, an error raised inside a C++ function that
 * Lua called.
 */
#include "plugin/lua/LuaCalls.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(LuaCalls, RunLuaChunkCopiesResultsByKind)
{
    LuaTestState lua;
    // The chunk reads its arguments from arg, counted from 1. The string is built with an explicit
    // length so that its zero byte survives: three bytes go in and four come out.
    const LuaCallResult r =
        runLuaChunk(lua.get(), nullptr, "return arg[1] * 2, arg[2] .. '!', arg[3], arg[4], {}",
                    {LuaValue::fromNumber(21), LuaValue::fromString(std::string("a\0b", 3)),
                     LuaValue::fromBoolean(true), LuaValue()});
    ASSERT_FALSE(r.failed);
    // The nil and the table keep their places, so later results would not shift.
    ASSERT_EQ(r.values.size(), 5u);
    // Kinds 3, 4 and 1 equal Lua's own codes for number, string and boolean. Values that cannot be
    // copied come back as -1, not as Lua's code for nil, which is 0.
    EXPECT_EQ(r.values[0].kind, 3);
    EXPECT_EQ(r.values[0].number, 42.0);
    EXPECT_EQ(r.values[1].kind, 4);
    EXPECT_EQ(r.values[1].text, std::string("a\0b!", 4));
    EXPECT_EQ(r.values[2].kind, 1);
    EXPECT_TRUE(r.values[2].boolean);
    EXPECT_EQ(r.values[3].kind, -1); // nil
    EXPECT_EQ(r.values[4].kind, -1); // a table
    EXPECT_EQ(lua_gettop(lua.get()), 0);
}

TEST(LuaCalls, RunLuaChunkPrintsOneErrorLineAndReleasesTheLock)
{
    LuaTestState lua;
    t_critical_section *lock = critical_section_create();
    // One chunk that does not parse, one that raises on purpose and one that fails on a nil index.
    for (const char *chunk : {"return +", "error('broken')", "local t = nil; return t.x"})
    {
        testing::internal::CaptureStdout();
        const LuaCallResult r = runLuaChunk(lua.get(), lock, chunk);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.failed) << chunk;
        EXPECT_TRUE(r.values.empty()) << chunk;
        EXPECT_EQ(out.rfind("Error: ", 0), 0u) << out;
        // The first line break is also the last character, so exactly one line was printed.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        EXPECT_EQ(lua_gettop(lua.get()), 0) << chunk;
    }
    bool free = false;
    // The attempt has to come from another thread: if the lock lets its owner enter again, a try
    // from this one would succeed even when a failed chunk had kept it.
    std::thread other(
        [&]
        {
            free = critical_section_try_enter(lock);
            if (free)
                critical_section_leave(lock);
        });
    // Joining comes before free is read and before the lock is deleted, as the thread uses both.
    other.join();
    EXPECT_TRUE(free);
    critical_section_delete(lock);
}

TEST(LuaCalls, RunLuaStringKeepsTheAskedResults)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    // Three values are returned but two asked for, so the 3 is dropped.
    EXPECT_TRUE(runLuaString(L, "return 1, 2, 3", 2, false));
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 1.0);
    lua_settop(L, 0);
    EXPECT_FALSE(runLuaString(L, "error('x')", 1, false));
    EXPECT_EQ(lua_gettop(L), 1); // padded to the height asked for
    lua_settop(L, 0);
    EXPECT_FALSE(runLuaString(L, "not Lua", 0, true));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaCalls, FunctionLookupAndCallsLeaveTheStackAsFound)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    ASSERT_EQ(lua.run("CALLS = 0\n"
                      "function bump() CALLS = CALLS + 1; return CALLS end\n"
                      "callbacks = { idle = bump, broken = function() error('no') end,\n"
                      "              notAFunction = 5 }\n"
                      "notATable = 3"),
              "");
    struct Case
    {
        const char *name;
        const char *table;
        bool found;
    };
    // A null table name means a lookup among the globals. Values that are not functions and tables
    // that are not tables count as not found instead of raising.
    const Case cases[] = {{"bump", nullptr, true},          {"idle", "callbacks", true},
                          {"missing", "callbacks", false},  {"notAFunction", "callbacks", false},
                          {"idle", "notATable", false},     {"idle", "missingTable", false},
                          {"missingGlobal", nullptr, false}};
    for (const Case &c : cases)
    {
        // A function that was found stays on the stack, so each case starts from an empty one.
        lua_settop(L, 0);
        EXPECT_EQ(hasLuaFunction(L, c.name, c.table), c.found) << c.name;
        EXPECT_EQ(lua_gettop(L), c.found ? 1 : 0) << c.name;
        EXPECT_TRUE(!c.found || lua_isfunction(L, -1)) << c.name;
    }
    lua_settop(L, 0);
    // The result is 1 because CALLS was still 0: the lookups above found bump without calling it.
    EXPECT_TRUE(callLuaFunction(L, "idle", "callbacks", 1));
    EXPECT_EQ(lua_tonumber(L, -1), 1.0);
    lua_settop(L, 0);
    // One result was asked for, yet a failed call leaves nothing, whereas runLuaString pads the
    // stack.
    EXPECT_FALSE(callLuaFunction(L, "broken", "callbacks", 1));
    EXPECT_FALSE(callLuaFunction(L, "missing", "callbacks", 0));
    EXPECT_EQ(lua_gettop(L), 0);

    // A strict global table that raises on unknown names does not throw into the caller.
    ASSERT_EQ(lua.run("setmetatable(_G, { __index = function(_, k) error('undeclared ' .. k) "
                      "end })"),
              "");
    EXPECT_FALSE(hasLuaFunction(L, "missingGlobal", nullptr));
    EXPECT_FALSE(callLuaFunction(L, "idle", "missingTable", 0));
    // Names that exist never reach the __index handler, so this call works as before.
    EXPECT_TRUE(callLuaFunction(L, "bump", nullptr, 0));
    EXPECT_EQ(lua_gettop(L), 0);
}

// The graph's state runs with its collector stopped and looks the converter's functions up on
// the audio thread every chunk: a lookup that made a new object each time would grow it forever.
TEST(LuaCalls, FunctionLookupLeavesNoGarbageInAStoppedState)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    ASSERT_EQ(lua.run("converter = { set = function() end }"), "");
    // Collect first and stop afterwards: from here on nothing is freed, so any new object shows in
    // the counts.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCSTOP, 0);
    // The first lookups may set themselves up, intern their names and grow the stack again.
    hasLuaFunction(L, "set", "converter");
    hasLuaFunction(L, "missing", "converter");
    lua_settop(L, 0);
    // Lua reports its memory as whole kilobytes plus the remaining bytes, so both are needed to
    // notice growth below one kilobyte.
    const int kilobytes = lua_gc(L, LUA_GCCOUNT, 0), bytes = lua_gc(L, LUA_GCCOUNTB, 0);
    int found = 0;
    for (int i = 0; i < 10000; ++i)
    {
        found += hasLuaFunction(L, "set", "converter") ? 1 : 0;
        found += hasLuaFunction(L, "missing", "converter") ? 1 : 0;
        // Without this the functions found would pile up and the growing stack itself would change
        // the counts.
        lua_settop(L, 0);
    }
    EXPECT_EQ(found, 10000);
    EXPECT_EQ(lua_gc(L, LUA_GCCOUNT, 0), kilobytes);
    EXPECT_EQ(lua_gc(L, LUA_GCCOUNTB, 0), bytes);
}

TEST(LuaCalls, ProtectedCallPopsTheErrorMessage)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    luaL_loadstring(L, "local a, b = ...; return a + b");
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    EXPECT_TRUE(protectedLuaCall(L, 2, 1));
    EXPECT_EQ(lua_tonumber(L, -1), 3.0);
    lua_settop(L, 0);
    luaL_loadstring(L, "local a, b = ...; return a + b");
    lua_pushnumber(L, 1);
    // Adding a number to a table raises. The function and its arguments are gone by then, and the
    // message must be popped too, hence the height of 0.
    lua_newtable(L);
    EXPECT_FALSE(protectedLuaCall(L, 2, 1));
    EXPECT_EQ(lua_gettop(L), 0);
}

namespace
{
struct DestructorWitness
{
    bool *ran;
    ~DestructorWitness() { *ran = true; }
};

// Global because a plain C function registered with Lua cannot capture a local variable.
bool witnessRan = false;

int raise_through_frame(lua_State *L)
{
    DestructorWitness witness{&witnessRan};
    // Does not return. The witness is destroyed only if the error unwinds the C++ stack; a plain
    // longjmp would skip it.
    luaL_error(L, "raised with %d", 7);
    return 0;
}
} // namespace

TEST(LuaCalls, LuaErrorUnwindsCppFramesRunningTheirDestructors)
{
    LuaTestState lua;
    lua_register(lua.get(), "raise", raise_through_frame);
    witnessRan = false;
    EXPECT_EQ(lua.eval("pcall(raise)"), "false,raised with 7");
    EXPECT_TRUE(witnessRan);
}
