// The openers of the libraries and globals that every Lua state of the system is given. Each
// opener is a lua_CFunction (call it through lua_call) and leaves its table, if it has one.
#pragma once

#include <lua.hpp>

// msleep, timestamp, c_traceback, isDebugging, stringToPtr, ptrToString, pcallLocked.
int registerGlobalFunctions(lua_State *L);
// debugPrint, isDebugBuild, getBitness.
int registerDebugFunctions(lua_State *L);
int openUtf8Library(lua_State *L);
int openZlibLibrary(lua_State *L);
// qel.createTable, and the same function as table.create.
int openQelLibrary(lua_State *L);
// uuid.generate, and uuid.generateHex defined in Lua.
int openUuidLibrary(lua_State *L);
// LuaSocket's core as the global socket.
int openSocketLibrary(lua_State *L);

// LuaSocket's MIME core (exported from the plug-in library under its C++ name).
__attribute__((visibility("default"))) int luaopen_libqel_mime_core(lua_State *L);
