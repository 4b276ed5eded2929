/*
 * Lets Lua scripts edit a MidiMap through a user data object. pushMidiMap wraps the pointer and
 * attaches a metatable that is filled once per Lua state. Each method unwraps the pointer with
 * check_map and returns no value when it is null. Control ids, channels and parameters go through
 * the check helpers, which raise a Lua error on bad input, so the map is only called with
 * converted values.
 */
#include "plugin/lua/lib_midimap.h"

#include "plugin/controller/MidiMap.h"
#include "plugin/lua/LuaArguments.h"

#include <limits.h>

namespace
{
const char *const typeName = "__QEL_LUA_MIDI_MAP_TYPE__";
// The order matters: a name's position is added to channelPressureId to form its control id, so
// "Pitch Bend" is channelPressureId + 1. The null ends the list for luaL_checkoption.
const char *const controlNames[] = {"Channel Pressure", "Pitch Bend", nullptr};

MidiMap *check_map(lua_State *L)
{
    return *(MidiMap **)luaL_checkudata(L, 1, typeName);
}

int check_control_id(lua_State *L, int arg)
{
    // Tests the real type, so the string "7" is not taken as a CC number; it is looked up as a
    // name and refused.
    if (lua_type(L, arg) == LUA_TNUMBER)
    {
        const lua_Number n = lua_tonumber(L, arg);
        luaL_argcheck(L, n >= 0 && n <= 127, arg,
                      "Expected a CC number between 0 and 127 or 'Channel Pressure', or 'Pitch "
                      "Bend'.");
        // Drops a fraction: 64.9 gives 64, while 127.5 has already failed the range check, as NaN
        // does.
        return (int)n;
    }
    return MidiMap::channelPressureId + luaL_checkoption(L, arg, nullptr, controlNames);
}

int check_channel(lua_State *L, int arg)
{
    luaL_checkany(L, arg); // absent is an error, nil is any channel
    if (lua_isnil(L, arg))
        return MidiMap::anyChannel;
    const lua_Number n = luaL_checknumber(L, arg);
    luaL_argcheck(L, n >= 1 && n <= 16, arg,
                  "Expected a MIDI channel between 1 and 16, or nil for the default channel");
    // Scripts count channels from 1, the map from 0: 1 becomes 0 and 16 becomes 15.
    return (int)n - 1;
}

int check_parameter(lua_State *L, int arg)
{
    const lua_Integer p = checkStrictInteger(L, arg);
    // Checked before the cast, which could otherwise turn a wide lua_Integer into some other
    // parameter's id.
    luaL_argcheck(L, p >= INT_MIN && p <= INT_MAX, arg, "number has no integer representation");
    return (int)p;
}

// Reads the list into the 128 values: value j takes element floor(j n / 128) + 1.
void check_values(lua_State *L, int arg, float values[128])
{
    const int n = lua_istable(L, arg) ? (int)lua_objlen(L, arg) : 0;
    luaL_argcheck(L, n >= 1 && n <= 128, arg, "Expected list of 1 to 128 values");
    for (int j = 0; j < 128; ++j)
    {
        // With 2 elements, values 0 to 63 take element 1 and 64 to 127 take element 2; with 128,
        // each is used once. The division rounds down, so the index stays within 1 to n.
        const int index = j * n / 128 + 1;
        lua_rawgeti(L, arg, index);
        if (lua_type(L, -1) != LUA_TNUMBER)
            luaL_error(L, "Expected number at index %d of value list", index);
        values[j] = (float)lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
}

int midimap_Add(lua_State *L)
{
    MidiMap *map = check_map(L);
    if (map == nullptr)
        return 0;
    const int controlId = check_control_id(L, 2);
    const int channel = check_channel(L, 3);
    const int parameter = check_parameter(L, 4);
    // The whole list is read before the map changes, so a bad list leaves a link as it was.
    float values[128];
    check_values(L, 5, values);
    if (!map->add(controlId, channel, parameter, values))
        return luaL_error(L, "Internal error while creating new MIDI link");
    return 0;
}

int midimap_Remove(lua_State *L)
{
    MidiMap *map = check_map(L);
    if (map == nullptr)
        return 0;
    const int controlId = check_control_id(L, 2);
    const int channel = check_channel(L, 3);
    map->remove(controlId, channel, check_parameter(L, 4));
    return 0;
}

int midimap_RemoveByParameter(lua_State *L)
{
    MidiMap *map = check_map(L);
    if (map != nullptr)
        map->removeByParameter(check_parameter(L, 2));
    return 0;
}

int midimap_RemoveAll(lua_State *L)
{
    MidiMap *map = check_map(L);
    if (map != nullptr)
        map->removeAll();
    return 0;
}

int midimap_Compact(lua_State *L)
{
    MidiMap *map = check_map(L);
    if (map != nullptr)
        map->compact();
    return 0;
}

int midimap_ControlIdFromString(lua_State *L)
{
    if (check_map(L) == nullptr)
        return 0;
    // Accepts names only: the number 7 would be compared as the string "7" and raise an error.
    lua_pushinteger(L, MidiMap::channelPressureId + luaL_checkoption(L, 2, nullptr, controlNames));
    return 1;
}

int midimap_CheckControlId(lua_State *L)
{
    if (check_map(L) == nullptr)
        return 0;
    const int controlId = check_control_id(L, 2);
    // Undoes check_control_id: a CC number comes back as an integer, a name as the same name. The
    // split relies on channelPressureId lying above the CC numbers.
    if (controlId < MidiMap::channelPressureId)
        lua_pushinteger(L, controlId);
    else
        lua_pushstring(L, controlNames[controlId - MidiMap::channelPressureId]);
    return 1;
}

int midimap_SetEnabled(lua_State *L)
{
    MidiMap *map = check_map(L);
    // Lua truth applies: a missing argument or nil disables the map, but 0 enables it.
    if (map != nullptr)
        map->setEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

int midimap_IsEnabled(lua_State *L)
{
    MidiMap *map = check_map(L);
    if (map == nullptr)
        return 0;
    lua_pushboolean(L, map->isEnabled());
    return 1;
}
} // namespace

void pushMidiMap(lua_State *L, MidiMap *map)
{
    if (map == nullptr)
    {
        lua_pushnil(L);
        return;
    }
    *(MidiMap **)lua_newuserdata(L, sizeof(MidiMap *)) = map;
    // The metatable is left on the stack in either case; the result is 0 when the state already
    // has it, so the methods are registered only the first time.
    if (luaL_newmetatable(L, typeName) != 0)
    {
        static const luaL_Reg methods[] = {{"Add", midimap_Add},
                                           {"CheckControlId", midimap_CheckControlId},
                                           {"Compact", midimap_Compact},
                                           {"ControlIdFromString", midimap_ControlIdFromString},
                                           {"IsEnabled", midimap_IsEnabled},
                                           {"Remove", midimap_Remove},
                                           {"RemoveAll", midimap_RemoveAll},
                                           {"RemoveByParameter", midimap_RemoveByParameter},
                                           {"SetEnabled", midimap_SetEnabled},
                                           {nullptr, nullptr}};
        luaL_register(L, nullptr, methods);
        // The metatable serves as its own __index, which is how map:Add(...) finds its method.
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}
