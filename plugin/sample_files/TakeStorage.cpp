#include "plugin/sample_files/TakeStorage.h"

#include <new>
#include <string.h>

TakeStorage::TakeStorage(int64_t reserveFrames, bool growing)
{
    sem_init(&wake, 0, 0);
    reserveBlocks = reserveFrames > 0 ? (reserveFrames + blockFrames - 1) / blockFrames : 1;
    head = tail = current = new Block;
    memset(head->samples, 0, sizeof head->samples);
    blocksLinked = 1;
    while (blocksLinked - 1 < reserveBlocks && link())
    {
    }
    if (growing)
        worker = std::thread([this] { work(); });
}

TakeStorage::~TakeStorage()
{
    stopWorker();
    for (Block *b = head; b != nullptr;)
    {
        Block *next = b->next.load(std::memory_order_relaxed);
        delete b;
        b = next;
    }
    sem_destroy(&wake);
}

bool TakeStorage::link()
{
    Block *b = new (std::nothrow) Block;
    if (b == nullptr)
        return false;
    memset(b->samples, 0, sizeof b->samples); // its pages are touched here, not while rendering
    tail->next.store(b, std::memory_order_release);
    tail = b;
    blocksLinked.fetch_add(1, std::memory_order_release);
    return true;
}

void TakeStorage::work()
{
    while (!quit.load(std::memory_order_acquire))
    {
        while (!quit.load(std::memory_order_acquire) &&
               blocksLinked.load(std::memory_order_relaxed) -
                       blocksEntered.load(std::memory_order_acquire) <=
                   reserveBlocks &&
               link())
        {
        }
        while (sem_wait(&wake) != 0) // interrupted: wait again
        {
        }
    }
}

void TakeStorage::stopWorker()
{
    if (!worker.joinable())
        return;
    quit.store(true, std::memory_order_release);
    sem_post(&wake);
    worker.join();
}

void TakeStorage::append(const float *left, const float *right, int n)
{
    if (n <= 0)
        return;
    if (dropped > 0)
    {
        dropped += n; // cut: the take ends where the room ran out
        return;
    }
    while (n > 0)
    {
        if (filled == blockFrames)
        {
            Block *next = current->next.load(std::memory_order_acquire);
            if (next == nullptr)
            {
                dropped += n;
                return;
            }
            current = next;
            filled = 0;
            blocksEntered.fetch_add(1, std::memory_order_release);
            sem_post(&wake); // async-signal-safe: no lock, no allocation
        }
        const int k = n < blockFrames - filled ? n : blockFrames - filled;
        memcpy(current->samples[0] + filled, left, sizeof(float) * (size_t)k);
        memcpy(current->samples[1] + filled, right, sizeof(float) * (size_t)k);
        filled += k;
        stored += k;
        left += k;
        right += k;
        n -= k;
    }
}

int64_t TakeStorage::readyFrames() const
{
    const int64_t ahead = blocksLinked.load(std::memory_order_acquire) - 1 -
                          blocksEntered.load(std::memory_order_relaxed);
    return ahead * blockFrames + (blockFrames - filled);
}

void TakeStorage::copyTo(std::vector<float> &left, std::vector<float> &right)
{
    stopWorker();
    left.resize((size_t)stored);
    right.resize((size_t)stored);
    int64_t at = 0;
    for (const Block *b = head; b != nullptr && at < stored;
         b = b->next.load(std::memory_order_acquire))
    {
        const int64_t k = stored - at < blockFrames ? stored - at : blockFrames;
        memcpy(left.data() + at, b->samples[0], sizeof(float) * (size_t)k);
        memcpy(right.data() + at, b->samples[1], sizeof(float) * (size_t)k);
        at += k;
    }
}
