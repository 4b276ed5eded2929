// The calls a host makes into the library, counted for the process's end: the library's static
// objects are destroyed only once the calls that were under way on other threads when the end
// began have returned (within the end's patience). A call that begins after that returns at once
// and touches nothing, so the end does not wait for it, however many threads keep calling.
//
// A call costs no system call, lock or allocation (but a thread's first, which finds the thread
// its record), and writes only to its own thread's record: the end's side pays for the ordering,
// with one barrier across the process's threads. A forked child counts only its own process's
// threads, however many of its parent's were inside the library when it was made (the thread that
// made it goes on with its own record where fork made it; one that _Fork or the system call made
// keeps its parent's process there, and its calls are not waited for by an exit on another of the
// child's threads).
#pragma once

#include <atomic>
#include <pthread.h>
#include <stdint.h>
#include <sys/types.h>

// One thread's calls. Only its thread writes `depth` and `calls`; the end reads them. A record is
// found once by its thread and kept for the thread's life (the system's thread-specific data
// holds it: the library keeps no thread-local), then handed back for another thread to take.
struct alignas(64) HostCallRecord
{
    std::atomic<bool> taken{false};
    std::atomic<pid_t> process{0};  // where it was taken: a forked child has its parent's too
    std::atomic<unsigned> depth{0}; // calls under way, those made inside a call included
    std::atomic<uint64_t> calls{0}; // outermost calls begun
    std::atomic<uint64_t> noted{0}; // `calls` when the end found one under way, else 0
    HostCallRecord *next = nullptr; // records beyond the pool, newest first
};

// What a call's bookkeeping needs to find its thread's record and order its count, inline on the
// host's paths (process_end_host_calls.cpp holds the rest).
namespace process_end_host_calls
{
extern const pthread_key_t recordKey;
extern const bool recordKeyMade;
// Whether the end orders the calls with a barrier across the process's threads.
extern const bool processWideBarrier;
// A thread's first call, a thread that can have no record, and the end of such a call.
HostCallRecord *beginWithoutARecord();
void endWithoutARecord();
} // namespace process_end_host_calls

// Around each call a host makes: the begin's writes are seen by the end before the call looks
// whether the end has begun (process_end_has_begun()). The end is handed what the begin answered
// (null for a thread that could have no record).
inline HostCallRecord *process_end_host_call_begins(void)
{
    using namespace process_end_host_calls;
    auto *own =
        recordKeyMade ? static_cast<HostCallRecord *>(pthread_getspecific(recordKey)) : nullptr;
    if (own == nullptr)
        return beginWithoutARecord();
    const unsigned depth = own->depth.load(std::memory_order_relaxed);
    if (depth == 0)
        own->calls.store(own->calls.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    // Seen by the end before this thread looks whether it has begun: the end's barrier across
    // the process orders the rest, else an exchange does. Released either way: the end that finds
    // the call under way finds its number too.
    if (processWideBarrier)
    {
        own->depth.store(depth + 1, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    else
        own->depth.exchange(depth + 1);
    return own;
}

inline void process_end_host_call_ends(HostCallRecord *own)
{
    if (own == nullptr)
    {
        process_end_host_calls::endWithoutARecord();
        return;
    }
    // Released: what the call did is done before the end sees it over.
    own->depth.store(own->depth.load(std::memory_order_relaxed) - 1, std::memory_order_release);
}
// Once, as the end begins (process_end_begins() calls it): notes the calls then under way on
// other threads of this process.
void process_end_host_calls_note_those_under_way(void);
// How many of the calls noted then are still under way.
int process_end_host_calls_begun_before_the_end(void);

// One host call, for the length of a scope.
class ProcessEndHostCall
{
public:
    ProcessEndHostCall() : calls(process_end_host_call_begins()) {}
    ~ProcessEndHostCall() { process_end_host_call_ends(calls); }
    ProcessEndHostCall(const ProcessEndHostCall &) = delete;
    ProcessEndHostCall &operator=(const ProcessEndHostCall &) = delete;

private:
    HostCallRecord *calls;
};
