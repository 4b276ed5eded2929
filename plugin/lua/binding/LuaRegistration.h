// Registration of modules and classes for Lua, and the handlers of their tables.
//
// A module is a table that is its own metatable: __index and __newindex give it properties
// (___getters, ___setters), ___type is "module<full name>", ___parent its parent. A class has
// three tables, each its own metatable, found in the registry under the class's three keys: the
// class table (metatable of objects, "class<full name>"), the const table (metatable of const
// objects, "const_class<...>") and the static table (the value of the class's name in its
// parent, "static_class<...>"). Each table records its own key under the object-type key.
// Every function here pushes its result, works on raw fields and raises Lua errors.
#pragma once

#include <lua.hpp>

#include <string>

namespace LuaIntf
{
// Bounds the walk along ___super chains (a script can make a chain circular).
constexpr int maxSuperDepth = 64;

void *objectTypeKey();
int absoluteIndex(lua_State *L, int index);
// The parent's ___type without its kind and brackets, a point, then the name.
std::string boundFullName(lua_State *L, int parentIndex, const char *name);

// Pushes the module table: the parent's raw value under the name, or a new module stored there.
void bindLuaModule(lua_State *L, int parentIndex, const char *name);
// Pushes the static table: the parent's raw value under the name (answering false), or the
// static table of three new tables (answering true).
bool bindLuaClass(lua_State *L, int parentIndex, const char *name, void *staticKey, void *classKey,
                  void *constKey);
// Pops a function and stores it in the class table under the name; the const table gets it too
// when isConst, else a function that raises the const-object error.
void bindLuaMemberFunction(lua_State *L, int staticIndex, const char *name, bool isConst);
// Pops a getter and a setter (nil for none) into the class table's property tables; the const
// table gets the getter when getterIsConst.
void bindLuaClassProperty(lua_State *L, int staticIndex, const char *name, bool getterIsConst);
// Pops a function into the static table (a module table) under the name.
void bindLuaRawFunction(lua_State *L, int tableIndex, const char *name);
// Pops a getter and a setter (nil for none) into the ___getters and ___setters of a static or
// module table.
void bindLuaTableProperty(lua_State *L, int tableIndex, const char *name);

int constMemberFunctionError(lua_State *L);
int boundClassIndex(lua_State *L);
int boundClassNewIndex(lua_State *L);
int boundModuleIndex(lua_State *L);
int boundModuleNewIndex(lua_State *L);
// __gc of the class and const tables (upvalue 1: the table's key): the object is destroyed in
// place once; the userdata memory is Lua's.
int boundClassGc(lua_State *L);
int boundConstClassGc(lua_State *L);
} // namespace LuaIntf
