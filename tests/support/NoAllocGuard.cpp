/*
 * Replaces the global operator new and delete and supplies wrappers for malloc, calloc and
 * realloc, so that requests pass through note_allocation before memory is fetched. That function
 * checks a process-wide size limit, then adds to per-thread totals while the thread is armed. The
 * guards snapshot those totals or set a thread flag, and put the old flag back when they end, so
 * they nest. countAllocationsOfLibrary extends the counting to loaded shared libraries by walking
 * their ELF dynamic sections and overwriting import slots with the wrappers.
 */
#include "tests/support/NoAllocGuard.h"

#include <elf.h>
#include <link.h>
#include <new>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C"
{
    // Weak, so a program linked without wrapping still links and sees null addresses here;
    // comparing with nullptr is how the code tells the two builds apart.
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
// The totals only grow and are not reset when a guard starts, so nested guards can each subtract
// their own starting point.
thread_local long allocations = 0;
thread_local long long requested = 0;
thread_local bool failing = false;
// Shared by all threads and not atomic. At SIZE_MAX no size can exceed it, so the check starts
// switched off.
size_t allocation_limit = SIZE_MAX;

void note_allocation(size_t size)
{
    // Tested before the armed flag, so the limit holds with no guard alive.
    if (size > allocation_limit)
    {
        fprintf(stderr, "an allocation of %zu bytes is beyond the limit of %zu\n", size,
                allocation_limit);
        abort();
    }
    if (!armed)
        return;
    ++allocations;
    requested += (long long)size;
}

// Counted once: past the wrapper when there is one.
void *raw_malloc(size_t size)
{
    // In a wrapped program a plain malloc call here would land in __wrap_malloc and count the same
    // request twice.
    return __real_malloc != nullptr ? __real_malloc(size) : malloc(size);
}

void *allocate_or_null(size_t size)
{
    // Noted before the failure flag is looked at, so a refused request counts too. A size of 0 is
    // noted as 0 bytes but fetches 1, giving operator new a distinct non-null pointer.
    note_allocation(size);
    return failing ? nullptr : raw_malloc(size != 0 ? size : 1);
}

void *allocate(size_t size)
{
    void *p = allocate_or_null(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

void abortOnAllocationsAbove(size_t bytes)
{
    allocation_limit = bytes;
}

NoAllocGuard::NoAllocGuard() : start(allocations), startBytes(requested), wasArmed(armed)
{
    armed = true;
}

NoAllocGuard::~NoAllocGuard()
{
    // Restoring instead of clearing keeps an outer guard counting after an inner one ends. Guards
    // must therefore end in reverse order, on the thread that made them.
    armed = wasArmed;
}

AllocationFailureGuard::AllocationFailureGuard() : wasFailing(failing)
{
    // Read by allocate_or_null alone: the malloc, calloc and realloc wrappers still hand out
    // memory while this is set.
    failing = true;
}

AllocationFailureGuard::~AllocationFailureGuard()
{
    failing = wasFailing;
}

long NoAllocGuard::count() const
{
    // Includes what inner guards saw: with 5 at the start and 8 now, the answer is 3.
    return allocations - start;
}

long long NoAllocGuard::bytes() const
{
    return requested - startBytes;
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
    return allocate_or_null(size);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return allocate_or_null(size);
}

void operator delete(void *p) noexcept
{
    // Matches raw_malloc, whose memory comes from the C allocator in both builds.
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
        note_allocation(size);
        return __real_malloc(size);
    }

    void *__wrap_calloc(size_t count, size_t size)
    {
        size_t bytes = 0;
        // A product that overflows is noted as SIZE_MAX, so a lower limit catches it instead of
        // seeing a small wrapped-around number. With a limit of 1000, 3 items of 400 bytes make
        // 1200 and end the process.
        note_allocation(__builtin_mul_overflow(count, size, &bytes) ? SIZE_MAX : bytes);
        return __real_calloc(count, size);
    }

    void *__wrap_realloc(void *p, size_t size)
    {
        // The whole new size is noted, not the growth: going from 100 to 150 bytes adds 150.
        note_allocation(size);
        return __real_realloc(p, size);
    }
}

namespace
{
// The C library's own strdup allocates inside that library, past the redirected imports, so the
// copy is made here through the wrapper.
char *counting_strdup(const char *text)
{
    const size_t length = strlen(text) + 1;
    auto *copy = (char *)__wrap_malloc(length);
    if (copy != nullptr)
        memcpy(copy, text, length);
    return copy;
}

char *counting_strndup(const char *text, size_t most)
{
    // strnlen stops at the bound, so the text needs no terminator within it. "abcdef" with a bound
    // of 3 copies 3 characters and asks for 4 bytes.
    const size_t length = strnlen(text, most);
    auto *copy = (char *)__wrap_malloc(length + 1);
    if (copy != nullptr)
    {
        memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

struct Redirect
{
    const char *name;
    void *to;
};

const Redirect redirects[] = {{"malloc", (void *)__wrap_malloc},
                              {"calloc", (void *)__wrap_calloc},
                              {"realloc", (void *)__wrap_realloc},
                              {"strdup", (void *)counting_strdup},
                              {"strndup", (void *)counting_strndup}};

// Carried through the void pointer of dl_iterate_phdr; the count adds up over all matching
// libraries.
struct LibraryRequest
{
    const char *fragment;
    int redirected;
};

// The loader has added the load address to these entries on this platform; the check keeps an
// entry it left as it was usable too.
uintptr_t dynamic_address(const dl_phdr_info *info, ElfW(Addr) value)
{
    // With a load address of 0x1000, 0x200 becomes 0x1200, while 0x1200 is taken as already
    // adjusted.
    return value < info->dlpi_addr ? info->dlpi_addr + value : value;
}

void *redirect_of(const char *name)
{
    for (const Redirect &r : redirects)
        if (strcmp(name, r.name) == 0)
            return r.to;
    return nullptr;
}

// Points every import slot (jump slot or global data) of a listed allocator at its wrapper.
int redirect_relocations(const dl_phdr_info *info, const ElfW(Rela) * relocations, size_t bytes,
                         const ElfW(Sym) * symbols, const char *names)
{
    int count = 0;
    const long page = sysconf(_SC_PAGESIZE);
    // The dynamic section gives table sizes in bytes, hence the division. A missing table is null
    // and yields 0.
    for (size_t i = 0; relocations != nullptr && i < bytes / sizeof(ElfW(Rela)); ++i)
    {
        const ElfW(Rela) &r = relocations[i];
        const unsigned type = ELF64_R_TYPE(r.r_info);
        // Both kinds hold the bare address of the symbol, so a function pointer can simply replace
        // it. Other relocation types may carry an addend and are left alone.
        if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT)
            continue;
        void *to = redirect_of(names + symbols[ELF64_R_SYM(r.r_info)].st_name);
        if (to == nullptr)
            continue;
        auto **slot = (void **)(info->dlpi_addr + r.r_offset);
        // Rounds down to the page start that mprotect requires: with 4096-byte pages, a slot at
        // 0x3fd8 gives 0x3000.
        auto *start = (void *)((uintptr_t)slot & ~(uintptr_t)(page - 1));
        if (mprotect(start, (size_t)page, PROT_READ | PROT_WRITE) != 0) // a read-only GOT too
            continue;
        *slot = to;
        ++count;
    }
    return count;
}

int redirect_library(dl_phdr_info *info, size_t, void *data)
{
    auto *request = (LibraryRequest *)data;
    // Returning 0 tells dl_iterate_phdr to go on, so one fragment can match several libraries.
    if (info->dlpi_name == nullptr || strstr(info->dlpi_name, request->fragment) == nullptr)
        return 0;
    const ElfW(Dyn) *dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = (const ElfW(Dyn) *)(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    const ElfW(Rela) *plt = nullptr, *data_relocations = nullptr;
    size_t pltBytes = 0, dataBytes = 0;
    for (const ElfW(Dyn) *d = dynamic; d != nullptr && d->d_tag != DT_NULL; ++d)
        switch (d->d_tag)
        {
            case DT_SYMTAB:
                symbols = (const ElfW(Sym) *)dynamic_address(info, d->d_un.d_ptr);
                break;
            case DT_STRTAB:
                names = (const char *)dynamic_address(info, d->d_un.d_ptr);
                break;
            case DT_JMPREL:
                plt = (const ElfW(Rela) *)dynamic_address(info, d->d_un.d_ptr);
                break;
            case DT_PLTRELSZ:
                pltBytes = d->d_un.d_val;
                break;
            case DT_RELA:
                data_relocations = (const ElfW(Rela) *)dynamic_address(info, d->d_un.d_ptr);
                break;
            case DT_RELASZ:
                dataBytes = d->d_un.d_val;
                break;
            default:
                break;
        }
    // Without both tables an import cannot be matched to a name.
    if (symbols == nullptr || names == nullptr)
        return 0;
    request->redirected += redirect_relocations(info, plt, pltBytes, symbols, names) +
                           redirect_relocations(info, data_relocations, dataBytes, symbols, names);
    return 0;
}
} // namespace

int countAllocationsOfLibrary(const char *pathFragment)
{
    // The wrappers call the real functions unchecked, so all three must exist before a slot points
    // at them. An empty fragment is refused because strstr would find it in every path.
    if (__real_malloc == nullptr || __real_calloc == nullptr || __real_realloc == nullptr ||
        pathFragment == nullptr || *pathFragment == 0)
        return 0;
    LibraryRequest request{pathFragment, 0};
    // Visits what is loaded at this moment; a library loaded later needs another call.
    dl_iterate_phdr(redirect_library, &request);
    return request.redirected;
}
