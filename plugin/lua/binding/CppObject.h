// Native objects held by Lua: a userdata starts with a header (a signature and the object's
// address) and holds the object itself after it, aligned for its type. The userdata's metatable
// is the class table of the object's class (the const table for a const object).
#pragma once

#include <lua.hpp>

#include <new>
#include <stdint.h>
#include <type_traits>
#include <utility>

namespace LuaIntf
{
// The three identity keys of a bound class: the addresses of three distinct statics.
template <class T>
struct ClassKeys
{
    static const char classKey;
    static const char constKey;
    static const char staticKey;
};
template <class T>
const char ClassKeys<T>::classKey = 0;
template <class T>
const char ClassKeys<T>::constKey = 0;
template <class T>
const char ClassKeys<T>::staticKey = 0;

template <class T>
void *classKeyOf()
{
    return (void *)&ClassKeys<std::remove_cv_t<T>>::classKey;
}
template <class T>
void *constKeyOf()
{
    return (void *)&ClassKeys<std::remove_cv_t<T>>::constKey;
}
template <class T>
void *staticKeyOf()
{
    return (void *)&ClassKeys<std::remove_cv_t<T>>::staticKey;
}

class CppObject
{
public:
    virtual ~CppObject() = default;
    virtual bool isPointerHolder() const = 0;
    virtual void *heldObject() = 0;
    // The class key of the held object's own class.
    virtual void *heldClassKey() const = 0;
};

template <class T>
class CppObjectValue : public CppObject
{
public:
    template <class... Args>
    explicit CppObjectValue(Args &&...args) : value(std::forward<Args>(args)...)
    {
    }
    bool isPointerHolder() const override { return false; }
    void *heldObject() override { return &value; }
    void *heldClassKey() const override { return classKeyOf<T>(); }

private:
    T value;
};

// The start of every object userdata. A userdata without it (a proxy or another library's
// object given a class table by a script) is never taken for an object.
struct CppObjectHeader
{
    const void *signature;
    CppObject *object; // null once destroyed
};

const void *cppObjectSignature();
// The header of the userdata at the index, or null when it is no object userdata.
CppObjectHeader *cppObjectHeader(lua_State *L, int index);
// Pushes the registry's table under the key; raises the unknown-class error when there is none.
void pushRegisteredTable(lua_State *L, void *key);

// Pushes a new userdata holding a copy of the value (a const object when asConst); raises the
// unknown-class error when the class was never bound in this state.
template <class T>
T *pushCppObjectValue(lua_State *L, const T &value, bool asConst = false)
{
    using Holder = CppObjectValue<T>;
    pushRegisteredTable(L, asConst ? constKeyOf<T>() : classKeyOf<T>());
    constexpr size_t align = alignof(Holder);
    const size_t extra = align > alignof(CppObjectHeader) ? align - 1 : 0;
    void *block = lua_newuserdata(L, sizeof(CppObjectHeader) + extra + sizeof(Holder));
    CppObjectHeader *header = (CppObjectHeader *)block;
    header->signature = nullptr;
    header->object = nullptr;
    const uintptr_t start = (uintptr_t)block + sizeof(CppObjectHeader);
    void *place = (void *)((start + align - 1) & ~(uintptr_t)(align - 1));
    Holder *holder = new (place) Holder(value);
    header->object = holder;
    header->signature = cppObjectSignature();
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    return (T *)holder->heldObject();
}

// The held object of the userdata at the index when it is of class T (const or not), else null.
template <class T>
T *toCppObject(lua_State *L, int index)
{
    CppObjectHeader *header = cppObjectHeader(L, index);
    if (header == nullptr || header->object == nullptr ||
        header->object->heldClassKey() != classKeyOf<T>())
        return nullptr;
    return (T *)header->object->heldObject();
}

// Argument check of bound methods: the object at the index must be a live object whose
// metatable is the class table of the class key (or the const table, when constKey is given),
// directly or through ___super. Raises the binding's errors otherwise.
void *checkBoundObject(lua_State *L, int index, void *classKey, void *constKey);
} // namespace LuaIntf
