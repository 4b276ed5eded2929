// A native handle on a Lua value kept in the Lua registry: empty (no value), nil, or one
// registry slot that the handle owns and releases. Copies take a reference of their own.
#pragma once

#include <lua.hpp>

#include <string>

class LuaReference
{
public:
    static constexpr int emptyRef = -2;
    static constexpr int nilRef = -1;

    LuaReference() = default;
    // A handle on the value at the index; an absent index gives an empty handle.
    LuaReference(lua_State *state, int index);
    ~LuaReference();
    LuaReference(const LuaReference &other);
    LuaReference &operator=(const LuaReference &other);
    LuaReference(LuaReference &&other) noexcept;
    LuaReference &operator=(LuaReference &&other) noexcept;

    lua_State *state() const { return L; }
    int ref() const { return reference; }
    bool isEmpty() const { return reference == emptyRef; }
    // Pushes the value (nil for an empty handle) onto its own state, or onto the given state (of
    // the same Lua universe), which also serves a handle made empty without one.
    void push() const { pushTo(L); }
    void pushTo(lua_State *state) const;

    // The field of the referenced table (metamethods apply), as a new handle.
    LuaReference get(const char *name) const;
    LuaReference getByKey(const LuaReference &key) const;
    // Strings and tables give their length, a userdata its __len; anything else raises.
    int length() const;
    // -1 for an empty handle, 0 for nil, else the Lua type number.
    int type() const;
    std::string toString() const;
    lua_Integer toInteger() const;

private:
    void release();
    lua_State *L = nullptr;
    int reference = emptyRef;
};
