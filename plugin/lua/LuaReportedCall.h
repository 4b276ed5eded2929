// A protected call whose error is reported rather than dropped silently: for the calls the
// engine makes into a graph's Lua state, where an error must neither escape nor go unseen.
#pragma once

#include <lua.hpp>

// Calls the function below the arguments; on error writes "Error: <message>" to the standard
// output, pops the message and answers false.
bool reportedLuaCall(lua_State *L, int argumentCount, int resultCount);
