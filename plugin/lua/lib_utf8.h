// The functions of the utf8 library, spread over lib_utf8*.cpp; openUtf8Library registers them.
// Texts are UTF-8 throughout and cross to the system as they are (Linux names are bytes).
#pragma once

#include <lua.hpp>

// lib_utf8.cpp: streams, text order and case.
int utf8lib_open(lua_State *L);
int utf8lib_popen(lua_State *L);
int utf8lib_less(lua_State *L);
int utf8lib_upper(lua_State *L);
int utf8lib_lower(lua_State *L);

// lib_utf8_files.cpp: files and folders.
int utf8lib_dir(lua_State *L);
int utf8lib_remove(lua_State *L);
int utf8lib_rename(lua_State *L);
int utf8lib_stat(lua_State *L);
int utf8lib_chdir(lua_State *L);
int utf8lib_pwd(lua_State *L);
int utf8lib_mkdir(lua_State *L);

// lib_utf8_system.cpp: environment, processes and the shell.
int utf8lib_getenv(lua_State *L);
int utf8lib_execute(lua_State *L);
int utf8lib_launch(lua_State *L);
int utf8lib_reveal(lua_State *L);
int utf8lib_getuserdatapath(lua_State *L);

// true; or nil, "<name>: <error text>" (just the error text without a name), error number.
int utf8lib_push_result(lua_State *L, bool ok, const char *name, int error);
