// How many pages of a block are in memory (mincore), for tests that check a reservation stays
// untouched until it is used, and the page faults a thread has taken.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

inline size_t residentPages(const void *block, size_t bytes)
{
    const uintptr_t pageBytes = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t first = (uintptr_t)block & ~(pageBytes - 1);
    const uintptr_t end = ((uintptr_t)block + bytes + pageBytes - 1) & ~(pageBytes - 1);
    std::vector<unsigned char> resident((end - first) / pageBytes);
    if (mincore((void *)first, end - first, resident.data()) != 0)
        return (size_t)-1;
    size_t n = 0;
    for (unsigned char r : resident)
        n += r & 1u;
    return n;
}

// The anonymous memory the whole process holds, for a test that cannot reach the block it
// watches; a read of an untouched page maps the shared zero page and adds nothing.
inline long residentAnonymousBytes()
{
    FILE *status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    long kilobytes = -1;
    char line[256];
    while (fgets(line, sizeof line, status) != nullptr)
        if (sscanf(line, "RssAnon: %ld kB", &kilobytes) == 1)
            break;
    fclose(status);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// Minor page faults the calling thread has taken so far: the first touch of an anonymous page,
// or of one the system has not mapped for this process yet, is one.
inline long threadMinorFaults()
{
    rusage usage{};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_minflt : -1;
}

// A sanitizer pages its shadow of the program's memory in as the checked code touches it, and
// holds freed blocks back: counts of faults and resident bytes are then its own as much as ours.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool underSanitizer = true;
#else
constexpr bool underSanitizer = false;
#endif
