#include "platform/process_end_host_calls.h"

#include <atomic>
#include <linux/membarrier.h>
#include <new>
#include <pthread.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
// Enough for the threads of any host; more come from the heap, and none is ever freed, so the
// end reads any record whatever its thread does meanwhile.
constexpr int pooledRecords = 256;
HostCallRecord pool[pooledRecords];
std::atomic<HostCallRecord *> heapRecords{nullptr};

// Calls of threads that could get no record at all (no memory for one): counted together.
std::atomic<int> unrecordedUnderWay{0};
std::atomic<pid_t> unrecordedProcess{0};
std::atomic<bool> unrecordedNoted{false};

// The barrier the end makes every thread of the process pass (the kernel's process-wide memory
// barrier), so that a call needs only keep the compiler from moving its count after its look at
// the end. Where the system has none, each call orders its count with an exchange instead.
bool registerTheProcessWideBarrier()
{
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}
} // namespace

const bool process_end_host_calls::processWideBarrier = registerTheProcessWideBarrier();

namespace
{
using process_end_host_calls::processWideBarrier;

// After the end's flag is set (an exchange, ordered with a call's exchange where there is no such
// barrier). False when the system refuses it now: a call's count may then be unseen.
bool barrierAcrossTheProcess()
{
    if (!processWideBarrier)
        return true;
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0)
        return true;
    // A child whose registration did not come along with the fork.
    if (registerTheProcessWideBarrier() &&
        syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0)
        return true;
    return syscall(__NR_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0) == 0;
}
// Set when it was refused: the end cannot know which calls were under way, and takes one to be
// for good, leaving the library's objects to it.
std::atomic<bool> callsUnseen{false};

void handBack(void *record)
{
    auto *own = static_cast<HostCallRecord *>(record);
    own->depth.store(0, std::memory_order_release); // a thread that left by pthread_exit
    own->taken.store(false, std::memory_order_release);
}

pthread_key_t keyMade{};
} // namespace

// Without a key of its own (the system has none left), no thread has a record: every call is
// counted with those of threads that could get none.
const bool process_end_host_calls::recordKeyMade = pthread_key_create(&keyMade, handBack) == 0;
const pthread_key_t process_end_host_calls::recordKey = keyMade;

namespace
{
using process_end_host_calls::recordKey;
using process_end_host_calls::recordKeyMade;

HostCallRecord *takeFree(HostCallRecord &record)
{
    bool free = false;
    if (record.taken.load(std::memory_order_relaxed) ||
        !record.taken.compare_exchange_strong(free, true))
        return nullptr;
    return &record;
}

// A thread's first call: the first free record, or a new one.
HostCallRecord *takeARecord()
{
    if (!recordKeyMade)
        return nullptr;
    HostCallRecord *taken = nullptr;
    for (int k = 0; k < pooledRecords && taken == nullptr; ++k)
        taken = takeFree(pool[k]);
    for (HostCallRecord *r = heapRecords.load(); r != nullptr && taken == nullptr; r = r->next)
        taken = takeFree(*r);
    if (taken == nullptr)
    {
        taken = new (std::nothrow) HostCallRecord;
        if (taken == nullptr)
            return nullptr;
        taken->taken.store(true);
        taken->next = heapRecords.load();
        while (!heapRecords.compare_exchange_weak(taken->next, taken))
        {
        }
    }
    taken->process.store(getpid());
    if (pthread_setspecific(recordKey, taken) != 0)
    {
        handBack(taken);
        return nullptr;
    }
    return taken;
}

HostCallRecord *recordOfThisThread()
{
    return recordKeyMade ? static_cast<HostCallRecord *>(pthread_getspecific(recordKey)) : nullptr;
}

// The thread that made a child with fork goes on in it with its record.
void retagTheForkingThread()
{
    if (HostCallRecord *own = recordOfThisThread())
        own->process.store(getpid());
}
[[maybe_unused]] const bool forksRetag =
    pthread_atfork(nullptr, nullptr, retagTheForkingThread) == 0;

void noteUnderWay(HostCallRecord &record, const HostCallRecord *own, pid_t process)
{
    if (&record == own || !record.taken.load(std::memory_order_acquire) ||
        record.process.load(std::memory_order_relaxed) != process || record.depth.load() == 0)
        return;
    record.noted.store(record.calls.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// A child made after the end began has its parent's notes: only its own process's count.
bool stillUnderWay(const HostCallRecord &record, pid_t process)
{
    const uint64_t noted = record.noted.load(std::memory_order_relaxed);
    return noted != 0 && record.process.load(std::memory_order_relaxed) == process &&
           record.depth.load(std::memory_order_acquire) != 0 &&
           record.calls.load(std::memory_order_acquire) == noted;
}
} // namespace

HostCallRecord *process_end_host_calls::beginWithoutARecord()
{
    if (takeARecord() != nullptr)
        return process_end_host_call_begins();
    if (unrecordedUnderWay.fetch_add(1) == 0)
        unrecordedProcess.store(getpid());
    return nullptr;
}

void process_end_host_calls::endWithoutARecord()
{
    unrecordedUnderWay.fetch_sub(1);
}

void process_end_host_calls_note_those_under_way(void)
{
    callsUnseen.store(!barrierAcrossTheProcess());
    const pid_t process = getpid();
    const HostCallRecord *own = recordOfThisThread();
    for (HostCallRecord &record : pool)
        noteUnderWay(record, own, process);
    for (HostCallRecord *r = heapRecords.load(); r != nullptr; r = r->next)
        noteUnderWay(*r, own, process);
    unrecordedNoted.store(unrecordedUnderWay.load() > 0 && unrecordedProcess.load() == process);
}

int process_end_host_calls_begun_before_the_end(void)
{
    const pid_t process = getpid();
    int calls = callsUnseen.load() ? 1 : 0;
    for (const HostCallRecord &record : pool)
        calls += stillUnderWay(record, process) ? 1 : 0;
    for (const HostCallRecord *r = heapRecords.load(); r != nullptr; r = r->next)
        calls += stillUnderWay(*r, process) ? 1 : 0;
    // Those few share one count, which calls made since the end began also raise for a moment.
    if (unrecordedNoted.load() && unrecordedUnderWay.load() > 0)
        ++calls;
    return calls;
}
