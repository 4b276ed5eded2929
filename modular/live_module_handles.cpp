/*
 * Tracks living modules in a fixed table of atomic slots, so that a stored handle can be checked
 * before its module is used. Entering claims an empty slot and then publishes the kind; leaving
 * advances the generation, which makes older handles stale, and then empties the slot. Finding by
 * data scans the table to make a handle, while getting looks at one slot, so a handle is best
 * found once and resolved at each use.
 */
#include "modular/live_module_handles.h"

#include "modular/module.h"

#include <atomic>

namespace
{
struct LiveSlot
{
    std::atomic<t_module *> module{nullptr};
    std::atomic<const void *> kind{nullptr};
    std::atomic<uint32_t> generation{0}; // advanced as a module leaves
};

LiveSlot live_slots[LIVE_MODULE_SLOTS];

bool slot_in_range(int slot)
{
    return slot >= 0 && slot < LIVE_MODULE_SLOTS;
}
} // namespace

int live_module_enter(t_module *m, const void *kind)
{
    if (m == nullptr)
        return -1;
    for (int i = 0; i < LIVE_MODULE_SLOTS; ++i)
    {
        t_module *expected = nullptr;
        // The plain load skips occupied slots cheaply; the exchange decides which of several
        // threads entering at once gets an empty one.
        if (live_slots[i].module.load(std::memory_order_relaxed) == nullptr &&
            live_slots[i].module.compare_exchange_strong(expected, m, std::memory_order_acq_rel))
        {
            // Until this store the slot's kind is null, and lookups, which refuse a null kind,
            // cannot match it.
            live_slots[i].kind.store(kind, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void live_module_leave(int slot)
{
    // Also takes the -1 of a failed enter, so callers may pass on whatever slot they were given.
    if (!slot_in_range(slot))
        return;
    live_slots[slot].generation.fetch_add(1, std::memory_order_acq_rel);
    live_slots[slot].kind.store(nullptr, std::memory_order_release);
    // The module pointer is cleared last because a null there is what offers the slot to the next
    // enter; cleared earlier, the new owner's kind could be overwritten with null.
    live_slots[slot].module.store(nullptr, std::memory_order_release);
}

t_module_handle live_module_find_by_data(const void *data, const void *kind)
{
    if (data == nullptr || kind == nullptr)
        return no_module_handle;
    for (int i = 0; i < LIVE_MODULE_SLOTS; ++i)
    {
        // Read before the address: if the module leaves and the slot is reused after this point,
        // the handle carries the old generation and live_module_get refuses it.
        const uint32_t generation = live_slots[i].generation.load(std::memory_order_acquire);
        t_module *m = live_slots[i].module.load(std::memory_order_acquire);
        // Addresses are compared, never followed, until the slot is known to hold this kind.
        if (m != nullptr && (const char *)m + sizeof(t_module) == (const char *)data &&
            live_slots[i].kind.load(std::memory_order_acquire) == kind)
            return t_module_handle{i, generation};
    }
    return no_module_handle;
}

t_module *live_module_get(t_module_handle handle, const void *kind)
{
    if (!slot_in_range(handle.slot) || kind == nullptr)
        return nullptr;
    const LiveSlot &slot = live_slots[handle.slot];
    if (slot.generation.load(std::memory_order_acquire) != handle.generation ||
        slot.kind.load(std::memory_order_acquire) != kind)
        return nullptr;
    return slot.module.load(std::memory_order_acquire);
}
