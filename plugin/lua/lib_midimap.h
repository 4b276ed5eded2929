// The Lua object of the MIDI map: a full user data holding a pointer to a MidiMap (not owning
// it), with the methods of the metatable "__QEL_LUA_MIDI_MAP_TYPE__".
#pragma once

#include <lua.hpp>

class MidiMap;

// Pushes a new object for the map, or nil when there is none.
void pushMidiMap(lua_State *L, MidiMap *map);
