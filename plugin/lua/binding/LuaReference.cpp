/*
 * Keeps Lua values alive for native code through registry slots. A reference of 0 or more is a
 * slot this handle must give back once; the two negative values stand for empty and nil and own
 * nothing. Reads push the value, work on the stack copy and pop it again, so the stack is level
 * after a normal return. Lookups hand their result back as a new handle with a slot of its own.
 */
#include "plugin/lua/binding/LuaReference.h"

#include <utility>

namespace
{
void check_stack(lua_State *L, int slots)
{
    if (!lua_checkstack(L, slots))
    {
        lua_pushstring(L, "stack overflow (not enough stack slots)");
        lua_error(L);
    }
}
} // namespace

LuaReference::LuaReference(lua_State *state, int index) : L(state)
{
    if (L == nullptr || lua_isnone(L, index))
        return;
    lua_pushvalue(L, index);
    // luaL_ref pops the copy pushed above, so the caller's value stays where it was.
    reference = luaL_ref(L, LUA_REGISTRYINDEX); // nil gives LUA_REFNIL (-1)
}

LuaReference::~LuaReference()
{
    release();
}

LuaReference::LuaReference(const LuaReference &other) : L(other.L)
{
    // Sharing the slot number would make two handles release the same slot, so the value is pushed
    // and stored anew. Empty and nil have no slot and are copied as numbers.
    if (other.reference >= 0)
    {
        other.push();
        reference = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    else
        reference = other.reference;
}

LuaReference &LuaReference::operator=(const LuaReference &other)
{
    if (this != &other)
    {
        // The new slot is taken before the old one is released by the move.
        LuaReference copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LuaReference::LuaReference(LuaReference &&other) noexcept : L(other.L), reference(other.reference)
{
    // The source gives up the slot, so its destructor releases nothing. It keeps its state, and
    // pushing it gives nil.
    other.reference = emptyRef;
}

LuaReference &LuaReference::operator=(LuaReference &&other) noexcept
{
    if (this != &other)
    {
        release();
        L = other.L;
        reference = other.reference;
        other.reference = emptyRef;
    }
    return *this;
}

void LuaReference::release()
{
    // Marking the handle empty afterwards makes a second release harmless.
    if (L != nullptr && reference >= 0)
        luaL_unref(L, LUA_REGISTRYINDEX, reference);
    reference = emptyRef;
}

void LuaReference::pushTo(lua_State *state) const
{
    if (state == nullptr)
        return;
    // The registry is shared by all threads of one Lua universe, so the slot number holds on any
    // of them.
    if (reference >= 0)
        lua_rawgeti(state, LUA_REGISTRYINDEX, reference);
    else
        lua_pushnil(state);
}

LuaReference LuaReference::get(const char *name) const
{
    if (L == nullptr) // a handle made without a state has nothing to read
        return LuaReference();
    check_stack(L, 2);
    push();
    // Raises a Lua error when the value cannot be indexed; a missing field gives a nil handle, not
    // an empty one.
    lua_getfield(L, -1, name);
    LuaReference field(L, -1);
    lua_pop(L, 2);
    return field;
}

LuaReference LuaReference::getByKey(const LuaReference &key) const
{
    if (L == nullptr) // a handle made without a state has nothing to read
        return LuaReference();
    check_stack(L, 2);
    push();
    key.pushTo(L);
    lua_gettable(L, -2);
    LuaReference field(L, -1);
    lua_pop(L, 2);
    return field;
}

int LuaReference::length() const
{
    if (L == nullptr) // a handle made without a state has nothing to read
        return 0;
    check_stack(L, 2);
    push();
    const int t = lua_type(L, -1);
    if (t == LUA_TSTRING || t == LUA_TTABLE)
    {
        const int n = (int)lua_objlen(L, -1);
        lua_pop(L, 1);
        return n;
    }
    if (t == LUA_TUSERDATA && luaL_callmeta(L, -1, "__len"))
    {
        if (lua_type(L, -1) != LUA_TNUMBER)
        {
            lua_pushstring(L, "object length is not a number");
            lua_error(L);
        }
        const int n = (int)lua_tointeger(L, -1);
        // Two values go here, the __len result and the userdata; the branch above pushed only one.
        lua_pop(L, 2);
        return n;
    }
    lua_pushfstring(L, "attempt to get length of a %s value", lua_typename(L, t));
    lua_error(L);
    return 0;
}

int LuaReference::type() const
{
    // Empty and nil are answered without the stack, which also covers a handle that has no state.
    if (reference == emptyRef)
        return -1;
    if (reference == nilRef)
        return LUA_TNIL;
    push();
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

std::string LuaReference::toString() const
{
    if (L == nullptr) // a handle made without a state has nothing to read
        return std::string();
    check_stack(L, 1);
    push();
    size_t length = 0;
    // A number is accepted too and turned into a string in the pushed copy, so the registry keeps
    // the number.
    const char *text = luaL_checklstring(L, lua_gettop(L), &length);
    std::string s(text, length);
    lua_pop(L, 1);
    return s;
}

lua_Integer LuaReference::toInteger() const
{
    if (L == nullptr) // a handle made without a state has nothing to read
        return 0;
    check_stack(L, 1);
    push();
    const lua_Integer n = luaL_checkinteger(L, lua_gettop(L));
    lua_pop(L, 1);
    return n;
}
