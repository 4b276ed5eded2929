#include "platform/library_exit_list.h"

#include "platform/process_end.h"

#include <algorithm>
#include <atomic>
#include <errno.h>
#include <mutex>
#include <stdlib.h>

extern "C"
{
    // The C library's own, where the library is linked with the wraps; null elsewhere, where the
    // plain names are the C library's.
    int __real___cxa_atexit(void (*)(void *), void *, void *) __attribute__((weak));
    int __real_pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)
        __attribute__((weak));
    int __cxa_atexit(void (*)(void *), void *, void *);
    extern void *__dso_handle;
}

namespace
{
// Written once each, then marked ready; a slot taken but not yet ready belongs to a registration
// under way on another thread. Slots rather than a locked list: a child forked at any moment, and
// the audio thread's first use of a function's static object, find nothing held.
struct Destructor
{
    void (*function)(void *) = nullptr;
    void *object = nullptr;
    std::atomic<int> state{0}; // 0 free, 1 ready, 2 run
};
constexpr int maxDestructors = 4096;
Destructor destructors[maxDestructors];
std::atomic<int> destructorsTaken{0};

std::atomic<int> threadsRunning{0};

int registerWithTheProcess(void (*function)(void *), void *argument, void *module)
{
    return __real___cxa_atexit != nullptr ? __real___cxa_atexit(function, argument, module)
                                          : __cxa_atexit(function, argument, module);
}

// Runs the highest ready destructor not yet run; false when none is left.
bool runTheLastDestructor()
{
    for (int k = std::min(destructorsTaken.load(), maxDestructors) - 1; k >= 0; --k)
    {
        int ready = 1;
        if (destructors[k].state.compare_exchange_strong(ready, 2))
        {
            destructors[k].function(destructors[k].object);
            return true;
        }
    }
    return false;
}

void destroyTheStaticObjects(void *)
{
    if (process_end_in_a_child_forked_mid_work() || process_end_is_cut_short())
        return;
    if (threadsRunning.load() > 0)
        return; // the objects stay for the threads still in the library's code
    // A destructor may make another static object, which then goes first.
    while (runTheLastDestructor())
    {
    }
}

// Whichever thread comes first; the others wait for it, so that a thread stop is never registered
// before it.
void registerTheEndOnce()
{
    static std::once_flag registered;
    std::call_once(registered,
                   [] { registerWithTheProcess(destroyTheStaticObjects, nullptr, &__dso_handle); });
}

void runThreadStop(void *stop)
{
    reinterpret_cast<void (*)(void)>(stop)();
}

struct ThreadStart
{
    void *(*function)(void *);
    void *argument;
};

// Counted out however the thread leaves its function, pthread_exit included.
struct CountedOut
{
    ~CountedOut() { threadsRunning.fetch_sub(1); }
};

void *runCounted(void *start)
{
    const ThreadStart given = *static_cast<ThreadStart *>(start);
    free(start);
    CountedOut counted;
    return given.function(given.argument);
}
} // namespace

bool library_exit_list_add_thread_stop(void (*stop)(void))
{
    registerTheEndOnce(); // first, so that it runs after the stop
    return registerWithTheProcess(runThreadStop, reinterpret_cast<void *>(stop), &__dso_handle) ==
           0;
}

int library_exit_list_threads_running(void)
{
    return threadsRunning.load();
}

int __wrap___cxa_atexit(void (*destructor)(void *), void *object, void *module)
{
    registerTheEndOnce();
    const int k = destructorsTaken.fetch_add(1);
    if (k >= maxDestructors)
        return registerWithTheProcess(destructor, object, module);
    destructors[k].function = destructor;
    destructors[k].object = object;
    destructors[k].state.store(1);
    return 0;
}

int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                          void *(*function)(void *), void *argument)
{
    auto *start = static_cast<ThreadStart *>(malloc(sizeof(ThreadStart)));
    if (start == nullptr)
        return EAGAIN;
    *start = ThreadStart{function, argument};
    threadsRunning.fetch_add(1);
    const int result = __real_pthread_create != nullptr
                           ? __real_pthread_create(thread, attributes, runCounted, start)
                           : pthread_create(thread, attributes, runCounted, start);
    if (result != 0)
    {
        threadsRunning.fetch_sub(1);
        free(start);
    }
    return result;
}
