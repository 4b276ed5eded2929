/*
 * Builds the tables behind bound modules and classes and supplies the metamethods that serve them.
 * A class gets three tables: the class and const tables are metatables of its objects, and the
 * static table is what scripts see under the class name. Each is its own metatable and is
 * registered under an identity key, which the property handlers verify before any lookup. The bind
 * functions fill these tables with raw writes; boundClassIndex, boundClassNewIndex and the module
 * handlers later read the same ___getters and ___setters.
 */
#include "plugin/lua/binding/LuaRegistration.h"

#include "plugin/lua/binding/CppObject.h"

#include <stdlib.h>

namespace LuaIntf
{
namespace
{
// Only the address matters: it is the key under which a table stores its identity.
const char objectType = 0;

// The index must be absolute or a pseudo-index: the field name is pushed first, so -1 would then
// mean the name.
void raw_get(lua_State *L, int table, const char *field)
{
    lua_pushstring(L, field);
    lua_rawget(L, table);
}

// Raw, because a plain store in a class table would run its own __newindex, which raises for a
// name without a setter.
void raw_set(lua_State *L, int table, const char *field) // pops the value
{
    lua_pushstring(L, field);
    lua_insert(L, -2);
    lua_rawset(L, table);
}

// The ___type of the table at the index, or "<unknown>".
std::string type_name(lua_State *L, int index)
{
    std::string type = "<unknown>";
    if (lua_istable(L, index))
    {
        raw_get(L, index, "___type");
        if (lua_type(L, -1) == LUA_TSTRING)
            type = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    return type;
}

std::string key_text(lua_State *L, int index)
{
    const int t = lua_type(L, index);
    if (t == LUA_TSTRING || t == LUA_TNUMBER)
    {
        // lua_tostring changes a number in place, so it works on a copy and the key keeps its
        // type.
        lua_pushvalue(L, index);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    return lua_typename(L, t);
}

[[noreturn]] void raise(lua_State *L, const std::string &message)
{
    lua_pushlstring(L, message.data(), message.size());
    lua_error(L);
    abort(); // not reached: a Lua error unwinds
}

void check_table(lua_State *L, int index)
{
    if (!lua_istable(L, index))
        luaL_typerror(L, index, "table");
}

// A new table that is its own metatable, with the class handlers and empty property tables.
int new_bound_table(lua_State *L, lua_CFunction index, lua_CFunction newIndex, const char *type)
{
    lua_newtable(L);
    const int t = lua_gettop(L);
    lua_pushcfunction(L, index);
    raw_set(L, t, "__index");
    lua_pushcfunction(L, newIndex);
    raw_set(L, t, "__newindex");
    lua_newtable(L);
    raw_set(L, t, "___getters");
    lua_newtable(L);
    raw_set(L, t, "___setters");
    lua_pushstring(L, type);
    raw_set(L, t, "___type");
    // Being its own metatable, the table answers field access on itself through the same handlers
    // as access on an object that uses it as metatable.
    lua_pushvalue(L, t);
    lua_setmetatable(L, t);
    return t;
}

// t[object-type key] = key, and registry[key] = t.
void store_identity(lua_State *L, int table, void *key)
{
    if (!lua_checkstack(L, 1))
        raise(L, "stack overflow (not enough stack slots)");
    // The two links form a loop, from table to key and from key back to table, which
    // checked_metatable follows.
    lua_pushlightuserdata(L, objectTypeKey());
    lua_pushlightuserdata(L, key);
    lua_rawset(L, table);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, table);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Step 1 of the property handlers: the metatable of argument 1 must be the registry's table of
// its own identity. Leaves the metatable on the stack and answers its index.
int checked_metatable(lua_State *L, const char *action)
{
    if (!lua_getmetatable(L, 1))
        lua_pushnil(L);
    const int m = lua_gettop(L);
    bool valid = false;
    if (lua_istable(L, m))
    {
        lua_pushlightuserdata(L, objectTypeKey());
        lua_rawget(L, m);
        if (lua_islightuserdata(L, -1))
        {
            // The key is replaced by the registry's table for it. A copy of a class table carries
            // the same key but is another table, so it fails the comparison.
            lua_rawget(L, LUA_REGISTRYINDEX);
            valid = lua_rawequal(L, -1, m) != 0;
        }
        lua_pop(L, 1);
    }
    // For a get of level on such a copy the text ends in 'class<Gain>.level'.
    if (!valid)
        raise(L, "invalid meta table found when try to " + std::string(action) + " property '" +
                     type_name(L, m) + "." + key_text(L, 2) + "'");
    return m;
}

// Replaces the table at the top by its raw ___super (or nil).
void to_super(lua_State *L)
{
    raw_get(L, lua_gettop(L), "___super");
    lua_remove(L, -2);
}

// t.<tableField>[name] = the value at valueIndex (raw); nothing when t.<tableField> is no table.
void set_in_subtable(lua_State *L, int table, const char *tableField, const char *name,
                     int valueIndex)
{
    raw_get(L, table, tableField);
    if (lua_istable(L, -1))
    {
        // valueIndex must be absolute too, as the subtable already lies on top.
        lua_pushvalue(L, valueIndex);
        raw_set(L, lua_gettop(L) - 1, name);
    }
    lua_pop(L, 1);
}

// Pushes t.<tableField>[key] (raw), nil when the table field is missing.
void raw_lookup(lua_State *L, int table, const char *tableField, int key)
{
    raw_get(L, table, tableField);
    if (lua_istable(L, -1))
    {
        lua_pushvalue(L, key);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    else
    {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Pushes the class table and the const table of the static table at statics; both must be tables.
void push_instance_tables(lua_State *L, int statics, int &classTable, int &constTable)
{
    raw_get(L, statics, "___class");
    classTable = lua_gettop(L);
    raw_get(L, statics, "___const");
    constTable = lua_gettop(L);
    check_table(L, classTable);
    check_table(L, constTable);
}

// The links of a class or const table: the const table, the static table as "class", and a
// __gc that destroys objects of the table registered under key.
void link_instance_table(lua_State *L, int table, int constTable, int staticTable, void *key,
                         lua_CFunction gc)
{
    lua_pushvalue(L, constTable);
    raw_set(L, table, "___const");
    lua_pushvalue(L, staticTable);
    raw_set(L, table, "class");
    lua_pushlightuserdata(L, key);
    lua_pushcclosure(L, gc, 1);
    raw_set(L, table, "__gc");
}

int destroy_object(lua_State *L)
{
    CppObjectHeader *header = cppObjectHeader(L, 1);
    if (header == nullptr)
        return 0; // not one of ours (a proxy sharing the metatable): nothing to free
    // The closure's upvalue is the registry key of the table this __gc belongs to. An object with
    // any other metatable raises an error and is not destroyed.
    pushRegisteredTable(L, lua_touserdata(L, lua_upvalueindex(1)));
    const int expected = lua_gettop(L);
    if (!lua_getmetatable(L, 1) || !lua_rawequal(L, -1, expected))
        luaL_error(L, "%s expected, got %s", type_name(L, expected).c_str(),
                   lua_istable(L, -1) ? type_name(L, lua_gettop(L)).c_str() : luaL_typename(L, 1));
    // Cleared first: a destructor that reaches Lua, or a second __gc, finds nothing to free.
    CppObject *object = header->object;
    header->object = nullptr;
    // Only the destructor runs here: the object lies inside the userdata block, whose memory Lua
    // frees itself.
    if (object != nullptr)
        object->~CppObject();
    return 0;
}
} // namespace

void *objectTypeKey()
{
    return (void *)&objectType;
}

int absoluteIndex(lua_State *L, int index)
{
    // With five values on the stack, -1 becomes 5 and -2 becomes 4. The registry, globals and
    // upvalue pseudo-indices pass unchanged.
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Takes the path out of the parent's ___type: "module<qel>" and "Gain" give "qel.Gain". A parent
// without a ___type, such as a plain globals table, adds no prefix, so the result is "Gain".
std::string boundFullName(lua_State *L, int parentIndex, const char *name)
{
    std::string prefix = type_name(L, absoluteIndex(L, parentIndex));
    if (prefix == "<unknown>")
        prefix.clear();
    if (!prefix.empty())
    {
        const size_t open = prefix.find('<');
        if (open != std::string::npos)
            prefix.erase(0, open + 1);
        const size_t close = prefix.rfind('>');
        if (close != std::string::npos)
            prefix.erase(close);
        prefix += ".";
    }
    return prefix + name;
}

// Leaves exactly one value on the stack, either the new module table or whatever the parent
// already held under the name, which need not be a table.
void bindLuaModule(lua_State *L, int parentIndex, const char *name)
{
    const int parent = absoluteIndex(L, parentIndex);
    check_table(L, parent);
    raw_get(L, parent, name);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    const std::string type = "module<" + boundFullName(L, parent, name) + ">";
    const int module = new_bound_table(L, boundModuleIndex, boundModuleNewIndex, type.c_str());
    lua_pushvalue(L, parent);
    raw_set(L, module, "___parent");
    lua_pushvalue(L, module);
    raw_set(L, parent, name);
}

// Returns true with the new static table on top, or false with the value already stored under the
// name. For "qel.Gain" the types are "class<qel.Gain>", and the same with "const_" or "static_" in
// front.
bool bindLuaClass(lua_State *L, int parentIndex, const char *name, void *staticKey, void *classKey,
                  void *constKey)
{
    const int parent = absoluteIndex(L, parentIndex);
    check_table(L, parent);
    raw_get(L, parent, name);
    if (!lua_isnil(L, -1))
        return false;
    lua_pop(L, 1);
    const std::string type = "class<" + boundFullName(L, parent, name) + ">";
    const int constTable =
        new_bound_table(L, boundClassIndex, boundClassNewIndex, ("const_" + type).c_str());
    const int classTable = new_bound_table(L, boundClassIndex, boundClassNewIndex, type.c_str());
    const int staticTable =
        new_bound_table(L, boundClassIndex, boundClassNewIndex, ("static_" + type).c_str());
    store_identity(L, constTable, constKey);
    store_identity(L, classTable, classKey);
    store_identity(L, staticTable, staticKey);

    // Each instance table gets its own key in __gc, because a const object's metatable is the
    // const table and destroy_object compares against exactly that one.
    link_instance_table(L, constTable, constTable, staticTable, constKey, boundConstClassGc);
    link_instance_table(L, classTable, constTable, staticTable, classKey, boundClassGc);

    lua_pushvalue(L, classTable);
    raw_set(L, staticTable, "___class");
    lua_pushvalue(L, constTable);
    raw_set(L, staticTable, "___const");
    lua_pushvalue(L, parent);
    raw_set(L, staticTable, "___parent");

    lua_pushvalue(L, staticTable);
    raw_set(L, parent, name);
    // The static table moves into the lowest of the three slots and the rest is cut off. The other
    // two stay alive through the registry.
    lua_replace(L, constTable); // the static table is the result
    lua_settop(L, constTable);
    return true;
}

// Expects the closure on top of the stack and consumes it. It lands as a plain field, which
// boundClassIndex finds before any getter.
void bindLuaMemberFunction(lua_State *L, int staticIndex, const char *name, bool isConst)
{
    const int function = lua_gettop(L);
    int classTable = 0, constTable = 0;
    push_instance_tables(L, absoluteIndex(L, staticIndex), classTable, constTable);
    lua_pushvalue(L, function);
    raw_set(L, classTable, name);
    if (isConst)
        lua_pushvalue(L, function);
    else
    {
        // The const table gets a closure that raises, with a text such as "class<Gain>.setLevel"
        // as upvalue. Calling the method on a const object thus names it, where a missing entry
        // would only read as nil.
        const std::string what = type_name(L, classTable) + "." + name;
        lua_pushlstring(L, what.data(), what.size());
        lua_pushcclosure(L, constMemberFunctionError, 1);
    }
    raw_set(L, constTable, name);
    lua_settop(L, function - 1);
}

// Expects the getter and above it the setter or nil, and consumes both. With nil no ___setters
// entry is made, and the const table gets no setter in either case, so an assignment there finds
// none at this level.
void bindLuaClassProperty(lua_State *L, int staticIndex, const char *name, bool getterIsConst)
{
    const int setter = lua_gettop(L);
    const int getter = setter - 1;
    int classTable = 0, constTable = 0;
    push_instance_tables(L, absoluteIndex(L, staticIndex), classTable, constTable);
    set_in_subtable(L, classTable, "___getters", name, getter);
    if (!lua_isnil(L, setter))
        set_in_subtable(L, classTable, "___setters", name, setter);
    if (getterIsConst)
        set_in_subtable(L, constTable, "___getters", name, getter);
    lua_settop(L, getter - 1);
}

void bindLuaRawFunction(lua_State *L, int tableIndex, const char *name)
{
    const int table = absoluteIndex(L, tableIndex);
    check_table(L, table);
    raw_set(L, table, name);
}

// Same stack contract as bindLuaClassProperty, but the entries go into the given table itself, a
// module or a static table. These getters run without an object argument.
void bindLuaTableProperty(lua_State *L, int tableIndex, const char *name)
{
    const int setter = lua_gettop(L);
    const int getter = setter - 1;
    const int table = absoluteIndex(L, tableIndex);
    check_table(L, table);
    set_in_subtable(L, table, "___getters", name, getter);
    if (!lua_isnil(L, setter))
        set_in_subtable(L, table, "___setters", name, setter);
    lua_settop(L, getter - 1);
}

int constMemberFunctionError(lua_State *L)
{
    const char *what = lua_tostring(L, lua_upvalueindex(1));
    raise(L, std::string("member function '") + (what != nullptr ? what : "<unknown>") +
                 "' can not be access by const object");
}

// At each level of the ___super chain a plain field wins, then ___get_indexed for number keys,
// then a getter. For obj.level with a bound getter, the raw lookup of "level" gives nil,
// ___getters holds the closure, and it is called with obj. A name found nowhere reads as nil.
int boundClassIndex(lua_State *L)
{
    // Exactly two arguments are kept, so the lookups can rely on 1 and 2 and the metatable lands
    // above them.
    lua_settop(L, 2);
    checked_metatable(L, "get");
    for (int depth = 0; depth < maxSuperDepth && lua_istable(L, -1); ++depth)
    {
        const int m = lua_gettop(L);
        lua_pushvalue(L, 2);
        lua_rawget(L, m);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
        // Tests the type itself, so a string such as "1" is treated as a name and never reaches
        // the indexed handler.
        if (lua_type(L, 2) == LUA_TNUMBER)
        {
            raw_get(L, m, "___get_indexed");
            if (!lua_isnil(L, -1))
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
            lua_pop(L, 1);
        }
        raw_lookup(L, m, "___getters", 2);
        if (!lua_isnil(L, -1))
        {
            if (!lua_iscfunction(L, -1))
                return 1; // a Lua getter is the value itself
            // Access through an object passes the userdata, which a member wrapper needs as its
            // first argument. Access through the static table passes nothing, as static getters
            // expect.
            const bool object = lua_isuserdata(L, 1) != 0;
            if (object)
                lua_pushvalue(L, 1);
            lua_call(L, object ? 1 : 0, 1);
            return 1;
        }
        lua_pop(L, 1);
        // The pops above have left m on top, which to_super replaces; an extra value here would
        // break the walk.
        to_super(L);
    }
    lua_pushnil(L);
    return 1;
}

// Walks the chain like boundClassIndex, but a name without a setter raises: nothing is stored as a
// plain field. Scripts therefore cannot add fields to a class or object by ordinary assignment.
int boundClassNewIndex(lua_State *L)
{
    lua_settop(L, 3);
    const int first = checked_metatable(L, "set");
    // The walk consumes this copy, while the first metatable stays below to name the class in the
    // final error.
    lua_pushvalue(L, first);
    for (int depth = 0; depth < maxSuperDepth && lua_istable(L, -1); ++depth)
    {
        const int m = lua_gettop(L);
        if (lua_type(L, 2) == LUA_TNUMBER)
        {
            raw_get(L, m, "___set_indexed");
            if (!lua_isnil(L, -1))
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_pushvalue(L, 3);
                lua_call(L, 3, 0);
                return 0;
            }
            lua_pop(L, 1);
        }
        raw_lookup(L, m, "___setters", 2);
        if (lua_iscfunction(L, -1))
        {
            const bool object = lua_isuserdata(L, 1) != 0;
            if (object)
                lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            // An object's setter receives the object and the value, a static setter the value
            // alone.
            lua_call(L, object ? 2 : 1, 0);
            return 0;
        }
        lua_pop(L, 1);
        to_super(L);
    }
    raise(L, "property '" + type_name(L, first) + "." + key_text(L, 2) +
                 "' is not found or not writable");
}

// A module is itself argument 1, so its own fields are read directly, with no identity check and
// no ___super walk. Plain fields hide a getter of the same name.
int boundModuleIndex(lua_State *L)
{
    lua_settop(L, 2);
    check_table(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, 1);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    raw_lookup(L, 1, "___getters", 2);
    // Only a C function is called; any other entry, nil included, is returned as it is.
    if (lua_iscfunction(L, -1))
        lua_call(L, 0, 1);
    return 1;
}

// Unlike a class, a module accepts new names: without a setter the value becomes a plain field.
int boundModuleNewIndex(lua_State *L)
{
    lua_settop(L, 3);
    check_table(L, 1);
    raw_lookup(L, 1, "___setters", 2);
    if (lua_iscfunction(L, -1))
    {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    // Drops the lookup result so that key and value are on top, as the raw store needs. An
    // ordinary store would enter this handler again.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Shares its body with boundConstClassGc; the key in the closure's upvalue decides which table is
// expected.
int boundClassGc(lua_State *L)
{
    return destroy_object(L);
}

int boundConstClassGc(lua_State *L)
{
    return destroy_object(L);
}
} // namespace LuaIntf
