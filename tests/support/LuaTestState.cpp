#include "tests/support/LuaTestState.h"

#include "plugin/lua/LuaBootstrap.h"
#include "plugin/lua/LuaState.h"

LuaTestState::LuaTestState(const char *scriptPath, const char *prologue, void *owner)
    : L(createLuaState(owner))
{
    setupLuaEnvironment(L, scriptPath, prologue);
}

LuaTestState::~LuaTestState()
{
    closeLuaState(L);
}

std::string LuaTestState::run(const std::string &chunk) const
{
    const int top = lua_gettop(L);
    std::string error;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
    {
        const char *message = lua_tostring(L, -1);
        error = message != nullptr ? message : "(non-string error)";
        if (error.empty())
            error = "(empty error)";
    }
    lua_settop(L, top);
    return error;
}

std::string LuaTestState::eval(const std::string &expressions) const
{
    const std::string chunk = "local function pack(...) return { n = select('#', ...), ... } end\n"
                              "local t = pack(" +
                              expressions +
                              ")\n"
                              "local out = {}\n"
                              "for i = 1, t.n do out[i] = tostring(t[i]) end\n"
                              "return table.concat(out, ',')";
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=eval") != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    else
    {
        size_t length = 0;
        const char *text = lua_tolstring(L, -1, &length);
        result.assign(text, length);
    }
    lua_settop(L, top);
    return result;
}
