/*
 * Takes blocks straight from the kernel as private anonymous mappings and hands them back the same
 * way.
 */
#include "platform/zeroed_reservation.h"

#include <sys/mman.h>

void *zeroed_reservation_alloc(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, which is not null, so it is translated for callers
    // that test for null.
    return block == MAP_FAILED ? nullptr : block;
}

void zeroed_reservation_free(void *block, size_t bytes)
{
    if (block != nullptr && bytes != 0)
        munmap(block, bytes);
}
