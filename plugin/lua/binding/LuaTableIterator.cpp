#include "plugin/lua/binding/LuaTableIterator.h"

void releaseLuaReferencePair(LuaReference &key, LuaReference &value)
{
    key = LuaReference();
    value = LuaReference();
}

LuaTableIterator::LuaTableIterator(const LuaReference &table) : tableRef(table) {}

LuaTableIterator::~LuaTableIterator()
{
    releaseLuaReferencePair(currentKey, currentValue);
}

bool LuaTableIterator::next()
{
    lua_State *L = tableRef.state();
    if (finished || L == nullptr || tableRef.type() != LUA_TTABLE)
        return false;
    if (!lua_checkstack(L, 3))
    {
        lua_pushstring(L, "stack overflow (not enough stack slots)");
        lua_error(L);
    }
    tableRef.push();
    currentKey.pushTo(L); // nil at the start
    if (lua_next(L, -2) == 0)
    {
        lua_pop(L, 1);
        releaseLuaReferencePair(currentKey, currentValue);
        finished = true;
        return false;
    }
    currentValue = LuaReference(L, -1);
    currentKey = LuaReference(L, -2);
    lua_pop(L, 3);
    return true;
}
