// host.updateProgramName, updateParameters, setNKSNoteInfo, setNKSNotePressed, supportsNKS and
// requestNKSMainThreadCallback.
#include "plugin/lua/lib_host.h"

#include "plugin/LiveObjects.h"
#include "plugin/lua/LuaArguments.h"
#include "plugin/lua/LuaLenientArguments.h"
#include "plugin/vst2/HostServices.h"

namespace
{
const char *const hostKey = "HostInstance";

const char *const colourNames[] = {"Red",     "Orange",  "Light Orange", "Warm Yellow", "Yellow",
                                   "Lime",    "Green",   "Mint",         "Turquois",    "Cyan",
                                   "Blue",    "Plum",    "Violet",       "Purple",      "Magenta",
                                   "Fuchsia", "Default", "Inactive",     nullptr};
const char *const kindNames[] = {"Default", "Control", nullptr};

// A script can rewrite the registry: only a pointer to a live plug-in is used.
HostServices *host_of(lua_State *L)
{
    lua_pushstring(L, hostKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    void *pointer = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return LiveObjects<HostServices>::find(pointer);
}

int host_update_display(lua_State *L)
{
    if (HostServices *host = host_of(L))
        host->updateDisplay();
    return 0;
}

// Reads entry note + 1 of the table at index 1 into key; raises the Lua errors of a bad entry.
void read_key_info(lua_State *L, int note, NksKeyInfo &key)
{
    lua_rawgeti(L, 1, note + 1);
    luaL_checktype(L, -1, LUA_TTABLE);
    const int entry = lua_gettop(L);
    lua_rawgeti(L, entry, 1);
    key.colour = luaL_checkoption(L, -1, nullptr, colourNames);
    lua_rawgeti(L, entry, 2);
    key.kind = luaL_checkoption(L, -1, nullptr, kindNames);
    lua_rawgeti(L, entry, 3);
    size_t length = 0;
    const char *name = luaL_checklstring(L, -1, &length);
    key.name.assign(name, length);
    lua_settop(L, entry - 1);
}

int host_set_nks_note_info(lua_State *L)
{
    HostServices *host = host_of(L);
    if (host == nullptr || !host->supportsNKS())
        return 0;
    luaL_argcheck(L, lua_istable(L, 1), 1, "expected table as first argument of setNKSNoteInfo");
    if (lua_objlen(L, 1) != 128)
        return luaL_error(L, "note color list must have 128 entries in setNKSNoteInfo");
    // Every entry is read before anything is sent, so a bad entry sends nothing.
    NksKeyInfo keys[128];
    for (int note = 0; note < 128; ++note)
        read_key_info(L, note, keys[note]);
    host->setNKSNoteInfo(keys);
    return 0;
}

int host_set_nks_note_pressed(lua_State *L)
{
    const lua_Integer note = checkStrictInteger(L, 1);
    const bool pressed = lenientBoolean(L, 2); // a number, even 1, is not true
    HostServices *host = host_of(L);
    if (host != nullptr && host->supportsNKS() && note >= 0 && note <= 127)
        host->setNKSNotePressed((int)note, pressed);
    return 0;
}

int host_supports_nks(lua_State *L)
{
    HostServices *host = host_of(L);
    lua_pushboolean(L, host != nullptr && host->supportsNKS());
    return 1;
}

int host_request_nks_main_thread_callback(lua_State *L)
{
    HostServices *host = host_of(L);
    if (host != nullptr && host->supportsNKS())
        host->requestNKSMainThreadCallback();
    return 0;
}
} // namespace

void registerHostLibrary(lua_State *L, HostServices *plugin)
{
    if (L == nullptr)
        return;
    lua_pushstring(L, hostKey);
    if (plugin != nullptr)
        lua_pushlightuserdata(L, plugin);
    else
        lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    static const luaL_Reg functions[] = {
        {"requestNKSMainThreadCallback", host_request_nks_main_thread_callback},
        {"setNKSNoteInfo", host_set_nks_note_info},
        {"setNKSNotePressed", host_set_nks_note_pressed},
        {"supportsNKS", host_supports_nks},
        {"updateParameters", host_update_display},
        {"updateProgramName", host_update_display},
        {nullptr, nullptr}};
    luaL_register(L, "host", functions);
    lua_pop(L, 1);
}
