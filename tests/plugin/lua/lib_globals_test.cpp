#include "tests/support/LuaTestState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

TEST(LuaGlobals, ConstantAnswers)
{
    LuaTestState lua;
    EXPECT_EQ(lua.eval("c_traceback(), isDebugBuild(), getBitness()"),
              "traceback not supported on Windows,false,64");
}

TEST(LuaGlobals, IsDebuggingFollowsTheEnvironmentVariable)
{
    LuaTestState lua;
    {
        ScopedEnvironment unset("QEL_IS_DEBUGGING", nullptr);
        EXPECT_EQ(lua.eval("isDebugging()"), "false");
    }
    for (const char *value : {"1", "", "no"})
    {
        ScopedEnvironment set("QEL_IS_DEBUGGING", value);
        EXPECT_EQ(lua.eval("isDebugging()"), "true") << '"' << value << '"';
    }
}

TEST(LuaGlobals, PointerTextsRoundTripAndCheckTheirArguments)
{
    LuaTestState lua;
    EXPECT_EQ(lua.eval("stringToPtr(ptrToString(stringToPtr('0x1234'))) == stringToPtr('0x1234')"),
              "true");
    EXPECT_EQ(lua.eval("type(stringToPtr('not a pointer')), ptrToString(stringToPtr('junk'))"),
              "userdata,(nil)");
    EXPECT_EQ(lua.eval("pcall(ptrToString, 'text')"),
              "false,bad argument #1 to '?' (userdata expected, got string)");
    EXPECT_EQ(lua.eval("(pcall(stringToPtr, {}))"), "false");
}

TEST(LuaGlobals, PcallLockedReturnsLikePcall)
{
    LuaTestState lua;
    EXPECT_EQ(
        lua.eval("pcallLocked(stringToPtr('0x1'), function(a, b) return a + b, 'x' end, 2, 3)"),
        "true,5,x");
    EXPECT_EQ(lua.eval("pcallLocked(stringToPtr('0x1'), function() error('inner', 0) end)"),
              "false,inner");
    EXPECT_EQ(lua.eval("(select(2, pcall(pcallLocked, 1, print)))"),
              "bad argument #1 to '?' (userdata expected, got number)");
    EXPECT_EQ(lua.eval("(select(2, pcall(pcallLocked, stringToPtr('0x1'), 5)))"),
              "bad argument #2 to '?' (function expected, got number)");
}

TEST(LuaGlobals, MsleepTakesOnlyIntegers)
{
    LuaTestState lua;
    EXPECT_EQ(lua.eval("msleep(1), msleep(0), msleep(-5)"), "nil,nil");
    EXPECT_EQ(lua.eval("(select(2, pcall(msleep, '5')))"),
              "bad argument #1 to '?' (integer expected, got string)");
    EXPECT_EQ(lua.eval("(select(2, pcall(msleep, 1.5)))"),
              "bad argument #1 to '?' (number has no integer representation)");
    EXPECT_EQ(lua.eval("(select(2, pcall(msleep)))"),
              "bad argument #1 to '?' (integer expected, got no value)");
    EXPECT_EQ(lua.eval("type(timestamp()), timestamp() <= timestamp()"), "number,true");
}

TEST(LuaGlobals, DebugPrintWritesOneTabSeparatedLine)
{
    LuaTestState lua;
    testing::internal::CaptureStderr();
    lua.run("print('a', 1, nil, true)\n"
            "debugPrint()\n"
            "debugPrint(setmetatable({}, { __tostring = function() error('no text', 0) end }))\n"
            "debugPrint(setmetatable({}, { __tostring = function() return {} end }))");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "a\t1\tnil\ttrue\t\n\nno text'tostring' must return a string to 'print'");
}

TEST(LuaGlobals, CreateTableTakesOptionalSizes)
{
    LuaTestState lua;
    EXPECT_EQ(lua.eval("type(table.create()), type(qel.createTable(10)), "
                       "type(table.create(-3, -1)), next(table.create(100, 100))"),
              "table,table,table,nil");
    EXPECT_EQ(lua.eval("(select(2, pcall(table.create, 'many')))"),
              "bad argument #1 to '?' (number expected, got string)");
}
