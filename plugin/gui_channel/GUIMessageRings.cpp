/*
 * Passes byte strings from a writer to a reader through fixed slots, with the lock guarding slot
 * contents and the atomic index telling the reader how far it may copy.
 */
#include "plugin/gui_channel/GUIMessageRings.h"

#include "platform/critical_section_lock.h"

#include <new>

GUIMessageRing::GUIMessageRing() : slots(slotCount), lock(critical_section_create())
{
    if (lock == nullptr)
        throw std::bad_alloc();
}

GUIMessageRing::~GUIMessageRing()
{
    critical_section_delete(lock);
}

void GUIMessageRing::write(const char *data, size_t length)
{
    if (data == nullptr || length == 0)
        return;
    CriticalSectionLock guard(lock); // released even when the copy cannot allocate
    const int32_t w = nextSlot.load(std::memory_order_acquire);
    slots[(size_t)w].assign(data, length);
    const int32_t next = (w + 1) % slotCount;
    // A weak exchange may fail without cause and then overwrites expected, hence the reset before
    // each retry.
    int32_t expected = w;
    while (!nextSlot.compare_exchange_weak(expected, next, std::memory_order_acq_rel))
        expected = w;
}

// The caller must size messages for the whole span beforehand; equal indices copy nothing, and
// slot 1023 is followed by slot 0.
void GUIMessageRing::copyOut(int32_t *readIndex, int32_t end, std::vector<std::string> *messages)
{
    CriticalSectionLock guard(lock);
    size_t k = 0;
    while (*readIndex != end)
    {
        (*messages)[k++] = slots[(size_t)*readIndex];
        *readIndex = (*readIndex + 1) % slotCount;
    }
}
