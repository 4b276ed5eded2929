// The library synth of the controller's Lua state: the synth controller's parameters, shared
// slots, injected MIDI, MIDI links and engine requests. Its functions find the controller as the
// state's owner and do nothing (or answer 0 or nil) in a state that no controller owns.
#pragma once

#include <lua.hpp>

#include <stdint.h>

// Registers the table and sets synth.parameterCount.
void registerSynthLibrary(lua_State *L, uint64_t parameterCount);
