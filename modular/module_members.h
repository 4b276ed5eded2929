// C++ members of a callback module's record (parameter objects in a calloc'ed block): the
// creator constructs them in place, the destroy slot destroys them.
#pragma once

#include <new>

template <typename... T>
void construct_members(T *...members)
{
    (new (members) T(), ...);
}

template <typename... T>
void destroy_members(T *...members)
{
    (members->~T(), ...);
}
