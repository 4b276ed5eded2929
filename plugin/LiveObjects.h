// Typed handles for pointers that travel through scripts (light user data in a Lua registry):
// objects of a type enter the set while alive, and a pointer that comes back is used only when
// it names a live object of exactly that type.
#pragma once

#include <mutex>
#include <unordered_set>

template <class T>
class LiveObjects
{
public:
    static void add(const T *object)
    {
        std::lock_guard<std::mutex> guard(mutex());
        objects().insert(object);
    }
    static void remove(const T *object)
    {
        std::lock_guard<std::mutex> guard(mutex());
        objects().erase(object);
    }
    // The object the pointer names, or null when it names no live T.
    static T *find(const void *pointer)
    {
        std::lock_guard<std::mutex> guard(mutex());
        return objects().count((const T *)pointer) != 0 ? (T *)pointer : nullptr;
    }
    // Holds the lock that add, remove and find take, shared by every instance of the process,
    // for as long as the answer lives: with it a test shows that a path takes none.
    static std::unique_lock<std::mutex> hold() { return std::unique_lock<std::mutex>(mutex()); }

private:
    // Never destroyed: a thread that a host leaves running at its exit (the editor's message
    // thread, a worker) may still look a pointer up while the static objects are destroyed.
    static std::mutex &mutex()
    {
        static std::mutex &m = *new std::mutex;
        return m;
    }
    static std::unordered_set<const T *> &objects()
    {
        static std::unordered_set<const T *> &s = *new std::unordered_set<const T *>;
        return s;
    }
};
