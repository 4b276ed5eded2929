// The 500 ms timer that serves the scripts' NKS main-thread requests: scripts count requests on
// any thread; each tick on the host's user-interface thread turns the requests made since the
// last tick into one callback.
#pragma once

#include <atomic>
#include <map>
#include <stdint.h>

// The synth controller as the timer sees it: runs callbacks.nksMainThreadCallback() once in its
// Lua state, under its lock.
class NksMainThreadClient
{
public:
    virtual ~NksMainThreadClient() = default;
    virtual void callNksMainThreadCallback() = 0;
};

// One per plug-in instance.
struct NksRequestRecord
{
    std::atomic<int32_t> requestCount{0};      // incremented by the scripts' requests
    NksMainThreadClient *controller = nullptr; // null while no timer runs
};

// Timer id -> the request record of the instance that owns the timer. User-interface thread only.
std::map<uintptr_t, NksRequestRecord *> &nksTimerTable();

// One tick of timer timerId; an unknown id gets an empty entry and does nothing.
void nksMainThreadTimerProc(uintptr_t timerId);
