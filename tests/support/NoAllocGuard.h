// Counts the heap allocations this thread makes while a guard is alive, and the bytes they ask
// for: every operator new, and malloc, calloc and realloc in test programs linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc (tests/<folder>/build.cmake).
#pragma once

#include <stddef.h>

// Ends the process, with a line on the standard error stream, at any allocation of more bytes
// than the limit, on every thread (the same allocators and wrappers as the counting). Set it
// before any thread starts.
void abortOnAllocationsAbove(size_t bytes);

// Makes a loaded shared library's allocations count too: its imports of malloc, calloc,
// realloc, strdup and strndup are pointed at the counting wrappers. Needs a test program linked
// with the wrappers (above); answers how many imports it redirected in the libraries whose path
// contains the fragment (0 when none is loaded or the program has no wrappers).
int countAllocationsOfLibrary(const char *pathFragment);

class NoAllocGuard
{
public:
    NoAllocGuard();
    ~NoAllocGuard();
    NoAllocGuard(const NoAllocGuard &) = delete;
    NoAllocGuard &operator=(const NoAllocGuard &) = delete;

    long count() const;
    long long bytes() const;

private:
    long start = 0;
    long long startBytes = 0;
    bool wasArmed = false;
};

// While one is alive, every operator new of this thread fails: the nothrow forms answer null, the
// others throw std::bad_alloc.
class AllocationFailureGuard
{
public:
    AllocationFailureGuard();
    ~AllocationFailureGuard();
    AllocationFailureGuard(const AllocationFailureGuard &) = delete;
    AllocationFailureGuard &operator=(const AllocationFailureGuard &) = delete;

private:
    bool wasFailing = false;
};
