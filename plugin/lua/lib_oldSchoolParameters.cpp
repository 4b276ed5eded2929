// The graph functions of the parameter converter: reading and setting module parameters by
// module index and parameter id, and finding both by name. A host parameter change reaches the
// graph through setParameter on the audio thread, so the engine comes from the closures' handle,
// checked when they were made.
#include "modular/message.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/lua/LuaEngineHandle.h"
#include "plugin/lua/WrapperLibraries.h"

namespace
{
LuaSynthInterface *engine_of(lua_State *L)
{
    // Upvalue 1 is the handle bound in pushOldSchoolParameterFunctions. The result can be null, so
    // each caller tests it before dispatching.
    return luaEngineAt(L, lua_upvalueindex(1));
}

// A reply's number: the int of kind 1, the float of kinds 2 and 7, else 0.
lua_Number reply_number(const t_message &reply)
{
    // Goes by the kind found in the message after the dispatch, not by the kind that was asked
    // for, so an int reply of 64 to a float query still reads as 64.
    switch (reply.kind)
    {
        case MESSAGE_MIDI_INT:
            return reply.value.i;
        case MESSAGE_MIDI_FLOAT:
        case MESSAGE_VALUE:
            return reply.value.f;
        default:
            return 0;
    }
}

// Shared by both getters, which differ only in the kind they send. Wrong argument types raise an
// error; a negative index or a missing engine answers 0 without a dispatch, which a script can't
// tell from a stored 0.
int query(lua_State *L, int kind)
{
    const lua_Integer module = luaL_checkinteger(L, 1);
    const lua_Integer parameter = luaL_checkinteger(L, 2);
    LuaSynthInterface *engine = engine_of(L);
    lua_Number value = 0;
    if (engine != nullptr && module >= 0 && parameter >= 0)
    {
        t_message reply{};
        reply.kind = kind;
        reply.module = (int32_t)module;
        reply.id = (int32_t)parameter;
        // The same struct carries the question in and the answer out, so the value is read only
        // after this call.
        engine->dispatch(DSP_QUERY_PARAMETER, &reply, nullptr);
        value = reply_number(reply);
    }
    lua_pushnumber(L, value);
    return 1;
}

// Counterpart of query for the two setters. The arguments are checked before the engine is looked
// up, so a wrong type raises an error even without an engine, while a negative index is silently
// ignored.
int send(lua_State *L, int kind)
{
    const lua_Integer module = luaL_checkinteger(L, 1);
    const lua_Integer parameter = luaL_checkinteger(L, 2);
    const float value = (float)luaL_checknumber(L, 3);
    LuaSynthInterface *engine = engine_of(L);
    if (engine != nullptr && module >= 0 && parameter >= 0)
    {
        t_message message{};
        message.kind = kind;
        message.module = (int32_t)module;
        message.id = (int32_t)parameter;
        message.value.f = value;
        engine->dispatch(DSP_SET_PARAMETER, &message, nullptr);
    }
    return 0;
}

int parameters_getParameter(lua_State *L)
{
    return query(L, MESSAGE_MIDI_FLOAT);
}

int parameters_setParameter(lua_State *L)
{
    return send(L, MESSAGE_MIDI_FLOAT);
}

int parameters_getDirectParameter(lua_State *L)
{
    return query(L, MESSAGE_VALUE);
}

int parameters_setDirectParameter(lua_State *L)
{
    return send(L, MESSAGE_VALUE);
}

int parameters_getModuleIdFromName(lua_State *L)
{
    const char *path = luaL_checkstring(L, 1);
    LuaSynthInterface *engine = engine_of(L);
    const int index =
        engine != nullptr ? engine->dispatch(DSP_FIND_MODULE, (void *)path, nullptr) : -1;
    // Index 0 is a valid module; only negative results, including the -1 used for a missing
    // engine, count as not found. The script then gets no value, which reads as nil in an
    // assignment.
    if (index < 0)
        return 0;
    lua_pushinteger(L, index);
    return 1;
}

int parameters_getParameterIdFromName(lua_State *L)
{
    // Braces evaluate from left to right, so a bad module index is reported before a bad name. The
    // name points into the Lua string, which stays alive as an argument during the call.
    QelDSPParameterName request{(int32_t)luaL_checkinteger(L, 1), luaL_checkstring(L, 2)};
    LuaSynthInterface *engine = engine_of(L);
    const int id = engine != nullptr ? engine->dispatch(DSP_FIND_PARAMETER, &request, nullptr) : -1;
    if (id < 0)
        return 0;
    lua_pushinteger(L, id);
    return 1;
}
} // namespace

void pushOldSchoolParameterFunctions(lua_State *L, LuaSynthInterface *engine)
{
    static const luaL_Reg functions[] = {
        {"getParameter", parameters_getParameter},
        {"setParameter", parameters_setParameter},
        {"getDirectParameter", parameters_getDirectParameter},
        {"setDirectParameter", parameters_setDirectParameter},
        {"getModuleIdFromName", parameters_getModuleIdFromName},
        {"getParameterIdFromName", parameters_getParameterIdFromName},
        {nullptr, nullptr}};
    // The 6 matches the number of functions below but is only a size hint. The finished table is
    // left on the stack for the caller.
    lua_createtable(L, 0, 6);
    pushLuaEngineHandle(L, engine);
    for (const luaL_Reg *entry = functions; entry->name != nullptr; ++entry)
    {
        // Each closure consumes its own copy of the handle. With the closure on top, the handle is
        // at -2 and the table at -3, hence the index in lua_setfield.
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, entry->func, 1);
        lua_setfield(L, -3, entry->name);
    }
    lua_pop(L, 1);
}
