/*
 * Tells userdata that hold native objects from other values, and checks the object argument of a
 * bound method. The header's signature field carries the address of a private static, so
 * cppObjectHeader recognises an object by comparing addresses. checkBoundObject fetches the class
 * table from the registry, walks the argument's metatable chain to it, and then asks the held
 * object for its own class key. Failures end in a Lua error, so callers get a usable pointer or do
 * not return.
 */
#include "plugin/lua/binding/CppObject.h"

#include "plugin/lua/binding/LuaRegistration.h"

#include <stdlib.h>

namespace LuaIntf
{
namespace
{
const char signature = 0;

// M's ___type, or null.
const char *type_of_table(lua_State *L, int index)
{
    if (!lua_istable(L, index))
        return nullptr;
    lua_pushstring(L, "___type");
    lua_rawget(L, index);
    const char *type = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1); // the string stays alive in the table
    return type;
}

// Raises "X expected, got Y", where Y is the metatable's ___type if it has one, else the Lua type
// name.
[[noreturn]] void mismatch(lua_State *L, int objectIndex, int expectedIndex, bool destroyed)
{
    const char *expected = type_of_table(L, expectedIndex);
    if (expected == nullptr)
        expected = "<unknown>";
    if (destroyed)
        luaL_error(L, "%s expected, got a destroyed object", expected);
    const char *got = nullptr;
    if (lua_getmetatable(L, objectIndex))
        got = type_of_table(L, lua_gettop(L));
    if (got == nullptr)
        got = luaL_typename(L, objectIndex);
    luaL_error(L, "%s expected, got %s", expected, got);
    abort(); // not reached: a Lua error unwinds
}

// Both table indices must be absolute, since the walk pushes above them; a tableB of 0 means there
// is no const table. The depth limit ends the walk even when ___super links form a ring.
bool chain_reaches(lua_State *L, int objectIndex, int tableA, int tableB)
{
    if (!lua_getmetatable(L, objectIndex))
        return false;
    for (int depth = 0; depth < maxSuperDepth && lua_istable(L, -1); ++depth)
    {
        if (lua_rawequal(L, -1, tableA) || (tableB != 0 && lua_rawequal(L, -1, tableB)))
        {
            lua_pop(L, 1);
            return true;
        }
        lua_pushstring(L, "___super");
        lua_rawget(L, -2);
        // Dropping the table just left keeps one slot in use at any depth, so a single pop
        // restores the stack.
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
}
} // namespace

const void *cppObjectSignature()
{
    return &signature;
}

CppObjectHeader *cppObjectHeader(lua_State *L, int index)
{
    // Light userdata have another type and short blocks fail the size test, so the header is read
    // only where a whole one fits.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(CppObjectHeader))
        return nullptr;
    CppObjectHeader *header = (CppObjectHeader *)lua_touserdata(L, index);
    return header->signature == &signature ? header : nullptr;
}

void pushRegisteredTable(lua_State *L, void *key)
{
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushstring(L, "unknown class, you need to register this class with lua-intf first by "
                          "using LuaBinding");
        lua_error(L);
    }
}

void *checkBoundObject(lua_State *L, int index, void *classKey, void *constKey)
{
    // A negative index would shift with the pushes below.
    index = absoluteIndex(L, index);
    if (!lua_isuserdata(L, index))
    {
        lua_pushfstring(L, "expect userdata, got %s", luaL_typename(L, index));
        lua_error(L);
    }
    pushRegisteredTable(L, classKey);
    const int classTable = lua_gettop(L);
    int constTable = 0;
    if (constKey != nullptr)
    {
        lua_pushlightuserdata(L, constKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        constTable = lua_istable(L, -1) ? lua_gettop(L) : 0;
    }
    if (!chain_reaches(L, index, classTable, constTable))
        mismatch(L, index, classTable, false);
    CppObjectHeader *header = cppObjectHeader(L, index);
    if (header == nullptr)
        mismatch(L, index, classTable, false);
    if (header->object == nullptr)
        mismatch(L, index, classTable, true);
    // The metatables say what a script may have rearranged; the held object says what it is.
    if (header->object->heldClassKey() != classKey)
        mismatch(L, index, classTable, false);
    // Drops the class table and the const slot above it, leaving the caller's arguments as they
    // were.
    lua_settop(L, classTable - 1);
    return header->object->heldObject();
}
} // namespace LuaIntf
