#include "platform/page_prefault.h"

#include <mutex>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14 on; older kernels refuse it with EINVAL
#endif

namespace
{
struct PrefaultList
{
    std::mutex mutex;
    t_page_prefault *first = nullptr;
    std::atomic<bool> anyRequested{false};
};

// Never destroyed: a worker may still serve while the process ends.
PrefaultList &prefaultList()
{
    static PrefaultList &list = *new PrefaultList;
    return list;
}

void unlistLocked(PrefaultList &list, t_page_prefault *p)
{
    if (!p->listed)
        return;
    if (p->previous != nullptr)
        p->previous->next = p->next;
    else
        list.first = p->next;
    if (p->next != nullptr)
        p->next->previous = p->previous;
    p->previous = p->next = nullptr;
    p->listed = false;
}
} // namespace

void page_prefault_list(t_page_prefault *p, void *block, size_t bytes)
{
    PrefaultList &list = prefaultList();
    std::lock_guard<std::mutex> guard(list.mutex);
    unlistLocked(list, p);
    p->block = block;
    p->bytes = block != nullptr ? bytes : 0;
    p->requested.store(false);
    if (p->bytes == 0)
        return;
    p->next = list.first;
    if (list.first != nullptr)
        list.first->previous = p;
    list.first = p;
    p->listed = true;
}

void page_prefault_unlist(t_page_prefault *p)
{
    PrefaultList &list = prefaultList();
    std::lock_guard<std::mutex> guard(list.mutex);
    unlistLocked(list, p);
}

void page_prefault_request(t_page_prefault *p)
{
    // The record's flag first: a worker that sees the list's flag sees this one too.
    p->requested.store(true, std::memory_order_release);
    prefaultList().anyRequested.store(true, std::memory_order_release);
}

int page_prefault_serve(void)
{
    PrefaultList &list = prefaultList();
    if (!list.anyRequested.load(std::memory_order_acquire))
        return 0;
    std::unique_lock<std::mutex> guard(list.mutex, std::try_to_lock);
    if (!guard.owns_lock())
        return 0;
    // Read and cleared at once: a request whose flag this misses sets it again after.
    if (!list.anyRequested.exchange(false, std::memory_order_acq_rel))
        return 0;
    int served = 0;
    for (t_page_prefault *p = list.first; p != nullptr; p = p->next)
        if (p->requested.exchange(false, std::memory_order_acq_rel) &&
            madvise(p->block, p->bytes, MADV_POPULATE_WRITE) == 0)
            ++served;
    return served;
}
