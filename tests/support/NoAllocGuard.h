// Counts the heap allocations this thread makes while a guard is alive: every operator new, and
// malloc, calloc and realloc in test programs linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc (tests/<folder>/build.cmake).
#pragma once

class NoAllocGuard
{
public:
    NoAllocGuard();
    ~NoAllocGuard();
    NoAllocGuard(const NoAllocGuard &) = delete;
    NoAllocGuard &operator=(const NoAllocGuard &) = delete;

    long count() const;

private:
    long start = 0;
    bool wasArmed = false;
};
