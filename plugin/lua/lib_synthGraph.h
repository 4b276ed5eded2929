// synthGraphLib: the functions a graph script's creation function builds the graph with. Each is
// registered as a closure whose one upvalue is its LuaSynthInterface (light user data, checked
// against the live interfaces); without one, as in the global library synthGraph, a function
// does nothing.
#pragma once

#include <lua.hpp>

// In registration order, ending with a null entry.
extern const luaL_Reg synth_graph_functions[];
