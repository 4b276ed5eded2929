#include "tests/support/NoAllocGuard.h"

#include <new>
#include <stddef.h>
#include <stdlib.h>

extern "C"
{
    void *__real_malloc(size_t size) __attribute__((weak));
    void *__real_calloc(size_t count, size_t size) __attribute__((weak));
    void *__real_realloc(void *p, size_t size) __attribute__((weak));
    void *__wrap_malloc(size_t size);
    void *__wrap_calloc(size_t count, size_t size);
    void *__wrap_realloc(void *p, size_t size);
}

namespace
{
thread_local bool armed = false;
thread_local long allocations = 0;

void note_allocation()
{
    if (armed)
        ++allocations;
}

// Counted once: past the wrapper when there is one.
void *raw_malloc(size_t size)
{
    return __real_malloc != nullptr ? __real_malloc(size) : malloc(size);
}

void *allocate(size_t size)
{
    note_allocation();
    void *p = raw_malloc(size != 0 ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

NoAllocGuard::NoAllocGuard() : start(allocations), wasArmed(armed)
{
    armed = true;
}

NoAllocGuard::~NoAllocGuard()
{
    armed = wasArmed;
}

long NoAllocGuard::count() const
{
    return allocations - start;
}

void *operator new(size_t size)
{
    return allocate(size);
}

void *operator new[](size_t size)
{
    return allocate(size);
}

void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    note_allocation();
    return raw_malloc(size != 0 ? size : 1);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    note_allocation();
    return raw_malloc(size != 0 ? size : 1);
}

void operator delete(void *p) noexcept
{
    free(p);
}

void operator delete[](void *p) noexcept
{
    free(p);
}

void operator delete(void *p, size_t) noexcept
{
    free(p);
}

void operator delete[](void *p, size_t) noexcept
{
    free(p);
}

// Reached only where the linker was asked to wrap the C allocators; elsewhere the real symbols
// stay unresolved (weak) and these are never called.
extern "C"
{
    void *__wrap_malloc(size_t size)
    {
        note_allocation();
        return __real_malloc(size);
    }

    void *__wrap_calloc(size_t count, size_t size)
    {
        note_allocation();
        return __real_calloc(count, size);
    }

    void *__wrap_realloc(void *p, size_t size)
    {
        note_allocation();
        return __real_realloc(p, size);
    }
}
