// Walks the entries of a referenced Lua table in lua_next order, holding the current key and
// value as references.
#pragma once

#include "plugin/lua/binding/LuaReference.h"

class LuaTableIterator
{
public:
    explicit LuaTableIterator(const LuaReference &table);
    ~LuaTableIterator();
    LuaTableIterator(const LuaTableIterator &) = delete;
    LuaTableIterator &operator=(const LuaTableIterator &) = delete;

    // Moves to the next entry; false (and the pair released) at the end.
    bool next();
    const LuaReference &key() const { return currentKey; }
    const LuaReference &value() const { return currentValue; }

private:
    LuaReference tableRef;
    LuaReference currentKey;
    LuaReference currentValue;
    bool finished = false;
};

void releaseLuaReferencePair(LuaReference &key, LuaReference &value);
