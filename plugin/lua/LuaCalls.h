// The operations through which the system's own code calls into a Lua state. All calls are
// protected: a Lua error never escapes into the caller, and the stack is left as it was found
// (apart from what hasLuaFunction pushes and the results a caller asks to keep).
#pragma once

#include "platform/critical_section.h"

#include <lua.hpp>

#include <initializer_list>
#include <stdint.h>
#include <string>
#include <vector>

// A value copied out of a Lua state (or carried into runLuaChunk).
struct LuaValue
{
    enum Kind : int32_t
    {
        Other = -1,
        Boolean = 1,
        Number = 3,
        String = 4
    };

    int32_t kind = Other;
    std::string text; // kind String
    double number = 0.0;
    bool boolean = false;

    static LuaValue fromNumber(double value);
    static LuaValue fromString(const std::string &value);
    static LuaValue fromBoolean(bool value);
};

struct LuaCallResult
{
    std::vector<LuaValue> values;
    bool failed = false;
};

// Loads and runs the text; on error the message is dropped (whatever quiet says). The stack ends
// at its old height plus keep.
bool runLuaString(lua_State *L, const char *text, int keep, bool quiet);
// Calls the function below the arguments; on error pops the message and answers false.
bool protectedLuaCall(lua_State *L, int argumentCount, int resultCount);
// Pushes the global name (or field name of the global table tableName) when it is a function.
// Answers false, with the stack unchanged, when there is none.
bool hasLuaFunction(lua_State *L, const char *name, const char *tableName);
// As hasLuaFunction, then calls it with no arguments, leaving resultCount results on success.
bool callLuaFunction(lua_State *L, const char *name, const char *tableName, int resultCount);
// Runs "local arg = {...};\n" followed by text with the arguments, under the lock when given. On
// error prints "Error: <message>" to the standard output and answers failed.
LuaCallResult runLuaChunk(lua_State *L, t_critical_section *lock, const char *text,
                          std::initializer_list<LuaValue> arguments = {});
