#include "plugin/lua/binding/LuaErrors.h"
#include "plugin/lua/binding/LuaException.h"
#include "plugin/lua/binding/LuaReference.h"
#include "plugin/lua/binding/LuaTableIterator.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace
{
LuaReference global(lua_State *L, const char *name)
{
    lua_getglobal(L, name);
    LuaReference ref(L, -1);
    lua_pop(L, 1);
    return ref;
}

// Runs the reference operation in a protected call: its text, or "error: <message>".
template <class F>
std::string guarded(lua_State *L, F operation)
{
    static F *current = nullptr;
    current = &operation;
    lua_pushcfunction(L,
                      [](lua_State *S)
                      {
                          const std::string text = (*current)();
                          lua_pushlstring(S, text.data(), text.size());
                          return 1;
                      });
    std::string result;
    if (lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else
        result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
}
} // namespace

TEST(LuaReference, TypesOfEmptyNilAndValues)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    ASSERT_EQ(lua.run("t = { 1, 2, 3, name = 'x' }\ns = 'four'\nn = 42"), "");
    EXPECT_EQ(LuaReference().type(), -1);
    EXPECT_EQ(global(L, "missing").type(), 0);
    EXPECT_EQ(global(L, "missing").ref(), LuaReference::nilRef);
    EXPECT_EQ(global(L, "t").type(), LUA_TTABLE);
    EXPECT_EQ(global(L, "s").type(), LUA_TSTRING);
    lua_settop(L, 0);
    EXPECT_EQ(LuaReference(L, 1).type(), -1); // an absent argument
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaReference, FieldsLengthsAndConversions)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    ASSERT_EQ(lua.run("t = setmetatable({ 1, 2, 3, name = 'x' }, { __index = function(_, k) "
                      "return 'meta ' .. k end })\n"
                      "s = 'four'\nn = 42\n"
                      "u = newproxy(true) getmetatable(u).__len = function() return 7 end\n"
                      "bad = newproxy(true) getmetatable(bad).__len = function() return 'x' end\n"
                      "plain = newproxy(false)"),
              "");
    const LuaReference t = global(L, "t");
    EXPECT_EQ(guarded(L, [&] { return t.get("name").toString(); }), "x");
    EXPECT_EQ(guarded(L, [&] { return t.get("other").toString(); }), "meta other");
    EXPECT_EQ(guarded(L, [&] { return t.getByKey(global(L, "n")).toString(); }), "meta 42");
    EXPECT_EQ(guarded(L, [&] { return std::to_string(t.length()); }), "3");
    EXPECT_EQ(guarded(L, [&] { return std::to_string(global(L, "s").length()); }), "4");
    EXPECT_EQ(guarded(L, [&] { return std::to_string(global(L, "u").length()); }), "7");
    EXPECT_EQ(guarded(L, [&] { return std::to_string(global(L, "bad").length()); }),
              "error: object length is not a number");
    EXPECT_EQ(guarded(L, [&] { return std::to_string(global(L, "n").length()); }),
              "error: attempt to get length of a number value");
    EXPECT_EQ(guarded(L, [&] { return std::to_string(global(L, "plain").length()); }),
              "error: attempt to get length of a userdata value");
    EXPECT_EQ(guarded(L, [&] { return std::to_string(global(L, "n").toInteger()); }), "42");
    EXPECT_EQ(guarded(L, [&] { return global(L, "n").toString(); }), "42");
    EXPECT_EQ(guarded(L, [&] { return global(L, "t").toString(); }).rfind("error: bad argument", 0),
              0u);
    EXPECT_EQ(guarded(L, [&] { return std::to_string(global(L, "s").toInteger()); })
                  .rfind("error: bad argument", 0),
              0u);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaReference, CopiesHoldTheirOwnReference)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    ASSERT_EQ(lua.run("value = { 'kept' }"), "");
    LuaReference copy;
    {
        const LuaReference original = global(L, "value");
        copy = original;
        EXPECT_NE(copy.ref(), original.ref());
    }
    ASSERT_EQ(lua.run("value = nil\ncollectgarbage()"), "");
    copy.push();
    lua_rawgeti(L, -1, 1);
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_settop(L, 0);
}

TEST(LuaTableIterator, VisitsEveryEntryOnce)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    ASSERT_EQ(lua.run("t = { 10, 20, name = 'x', [true] = 'yes' }"), "");
    std::map<std::string, std::string> seen;
    const std::string ran = guarded(L,
                                    [&]
                                    {
                                        LuaTableIterator it(global(L, "t"));
                                        while (it.next())
                                        {
                                            it.key().push();
                                            const std::string key =
                                                lua_isboolean(L, -1)
                                                    ? (lua_toboolean(L, -1) ? "true" : "false")
                                                    : lua_tostring(L, -1);
                                            it.value().push();
                                            seen[key] = lua_tostring(L, -1);
                                            lua_pop(L, 2);
                                        }
                                        return std::string(it.next() ? "again" : "done");
                                    });
    EXPECT_EQ(ran, "done");
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen["1"], "10");
    EXPECT_EQ(seen["name"], "x");
    EXPECT_EQ(seen["true"], "yes");
}

TEST(LuaErrors, TracebackHandlerAndThrownErrors)
{
    LuaTestState lua;
    lua_State *L = lua.get();
    lua_pushcfunction(L, luaTracebackHandler);
    luaL_loadstring(L, "error('boom', 0)");
    ASSERT_NE(lua_pcall(L, 0, 0, 1), 0);
    const std::string traced = lua_tostring(L, -1);
    EXPECT_EQ(traced.rfind("boom\nstack traceback:", 0), 0u) << traced;
    try
    {
        throwLuaError(L);
        FAIL() << "no exception";
    }
    catch (const LuaIntf::LuaException &e)
    {
        EXPECT_EQ(std::string(e.what()), traced);
    }
    EXPECT_EQ(lua_gettop(L), 0); // the value and the handler are gone

    // A table error value passes unchanged and gives "unknown error"; so does an empty stack.
    lua_pushcfunction(L, luaTracebackHandler);
    luaL_loadstring(L, "error({})");
    ASSERT_NE(lua_pcall(L, 0, 0, 1), 0);
    EXPECT_TRUE(lua_istable(L, -1));
    EXPECT_THROW(
        {
            try
            {
                throwLuaError(L);
            }
            catch (const std::exception &e)
            {
                EXPECT_STREQ(e.what(), "unknown error");
                throw;
            }
        },
        LuaIntf::LuaException);
    lua_settop(L, 0);
    try
    {
        throwLuaError(L);
    }
    catch (const std::exception &e)
    {
        EXPECT_STREQ(e.what(), "unknown error");
    }

    // Without debug.traceback the message comes back as it is.
    ASSERT_EQ(lua.run("debug = nil"), "");
    lua_pushcfunction(L, luaTracebackHandler);
    luaL_loadstring(L, "error(12, 0)");
    ASSERT_NE(lua_pcall(L, 0, 0, 1), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "12");
    lua_settop(L, 0);
}

TEST(LuaErrors, DisplayExceptionReportLine)
{
    testing::internal::CaptureStderr();
    reportLuaDisplayException(std::runtime_error("no display"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Caught exception calling Lua from QelSynthController::GetParameterDisplay(): no "
              "display\n");
}
