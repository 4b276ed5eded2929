// The bootstrap that prepares every Lua state of the system: the standard libraries, the system's
// globals and libraries, a prologue of configuration globals, then the product's support script
// (its precompiled ".lbin" twin preferred) and "require 'qel_env_setup'". Every error on the way
// is dropped; the state stays usable with whatever was defined before it.
#pragma once

#include <lua.hpp>

#include <string>

// $(NAME) parts are replaced by the value of the environment name NAME when the path is used.
extern const char *const supportScriptPath;
// The product's own prologue; the controller state appends "\n" and the host prologue.
extern const char *const baseLuaPrologue;

// The system's globals and libraries (utf8, zlib, qel, uuid, socket, mime, libqel) in a state
// whose standard libraries are open.
void registerLuaExtensions(lua_State *L);
// The whole bootstrap; the path and the prologue may be null. A support script that is not there
// (nor its twin) marks the state (markSupportScriptMissing).
void setupLuaEnvironment(lua_State *L, const char *scriptPath, const char *prologue);
inline void runLuaBootstrap(lua_State *L, const char *scriptPath, const char *prologue)
{
    setupLuaEnvironment(L, scriptPath, prologue);
}

// The host prologue: plugInHostName (when the host gave its product string, else null) and
// plugInFormat.
std::string buildHostPrologue(const char *hostProductString);

// The development chunk run under QEL_LOAD_FROM_BUILD_DIRECTORY: puts the script tree under root
// first on the search path. True when the tree was found and set up.
bool runDevelopmentChunk(lua_State *L, const char *root);

// The one line that names the folder a missing support script was looked for in and the variable
// of scriptPath that moves it, from the path and its expanded form.
std::string missingProductFolderLine(const char *scriptPath, const std::string &expandedPath);
