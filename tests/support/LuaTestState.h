// A Lua state prepared by the system's bootstrap, for tests that run real scripts.
#pragma once

#include <lua.hpp>

#include <string>

class LuaTestState
{
public:
    // Bootstraps with the support script path and prologue (either may be null).
    explicit LuaTestState(const char *scriptPath = nullptr, const char *prologue = nullptr,
                          void *owner = nullptr);
    ~LuaTestState();
    LuaTestState(const LuaTestState &) = delete;
    LuaTestState &operator=(const LuaTestState &) = delete;

    lua_State *get() const { return L; }
    // Runs the chunk; "" on success, else the error message.
    std::string run(const std::string &chunk) const;
    // The results of "return <expressions>", each through tostring, joined by ",";
    // "error: <message>" when it fails.
    std::string eval(const std::string &expressions) const;

private:
    lua_State *L = nullptr;
};
