#include "platform/library_exit_list.h"

#include "platform/process_end.h"
#include "platform/process_end_host_calls.h"

#include <atomic>
#include <dlfcn.h>
#include <errno.h>
#include <mutex>
#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern "C"
{
    // The C library's own, where the library is linked with the wraps; null elsewhere.
    int __real___cxa_atexit(void (*)(void *), void *, void *) __attribute__((weak));
    int __real_pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)
        __attribute__((weak));
    int __real_pthread_setname_np(pthread_t, const char *) __attribute__((weak));
    extern void *__dso_handle;
}

namespace
{
// Without the wraps the plain names are the C library's, found by name: a call written with the
// plain name would be the wrapper itself in a library linked with them.
template <typename Function>
Function theCLibrarys(Function real, const char *name)
{
    return real != nullptr ? real : reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// Each destructor is written whole before it is put at the head of the list, and marked when it has
// run. Nodes are never reused or freed: no lock, so a child forked at any moment, and the audio
// thread's first use of a function's static object, find nothing held. The first ones come from a
// pool, so that no registration of an ordinary build allocates.
struct Destructor
{
    void (*function)(void *) = nullptr;
    void *object = nullptr;
    Destructor *older = nullptr;
    std::atomic<bool> run{false};
};
constexpr int pooledDestructors = 4096;
Destructor pool[pooledDestructors];
std::atomic<int> pooledTaken{0};
std::atomic<Destructor *> newest{nullptr};

std::atomic<int> threadsRunning{0};
std::atomic<void (*)(void)> askAgain{nullptr};

void sleepMs(int ms)
{
    const timespec pause{0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}

int registerWithTheProcess(void (*function)(void *), void *argument, void *module)
{
    return theCLibrarys(__real___cxa_atexit, "__cxa_atexit")(function, argument, module);
}

Destructor *newDestructor()
{
    if (pooledTaken.load() < pooledDestructors)
    {
        const int k = pooledTaken.fetch_add(1);
        if (k < pooledDestructors)
            return &pool[k];
    }
    return new (std::nothrow) Destructor;
}

// Last registered first; one registered by a destructor as it runs goes next.
void runTheDestructors()
{
    Destructor *seenNewest = nullptr;
    Destructor *next = nullptr;
    for (;;)
    {
        Destructor *const head = newest.load();
        if (head != seenNewest)
            seenNewest = next = head;
        if (next == nullptr)
            return;
        Destructor *const current = next;
        next = current->older;
        if (!current->run.exchange(true))
            current->function(current->object);
    }
}

void destroyTheStaticObjects(void *)
{
    process_end_begins();
    if (process_end_in_a_child_forked_mid_work() || process_end_is_cut_short())
        return;
    // The threads were asked to end by the stops that ran before; a host thread's call that was
    // under way as the end began returns once what it waits for is stopped, or at once. Calls
    // begun since return at once, touching nothing.
    const auto inTheLibrary = []
    { return threadsRunning.load() > 0 || process_end_host_calls_begun_before_the_end() > 0; };
    while (inTheLibrary() && process_end_patience_left_ms() > 0)
    {
        if (void (*ask)(void) = askAgain.load())
            ask();
        sleepMs(5);
    }
    if (inTheLibrary())
    {
        // The objects stay for the threads still in the library's code, the streams'
        // initialisers among them, whose destruction would have flushed a host's C++ streams.
        process_end_flush_streams();
        return;
    }
    runTheDestructors();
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
    process_end_begins();
    reinterpret_cast<void (*)(void)>(stop)();
}

// A counted thread's record, in a slot of its own while it runs: the thread, its system id and its
// start argument, stored as it takes the slot, and the name it gives itself later, each an atomic,
// and a generation that is odd while the slot is taken. A reader that finds the name under one odd
// generation finds the id and argument stored before it. Found by the thread rather than kept in a
// thread-local: the library keeps none (ThreadSanitizer misjudges their blocks in a library loaded
// with dlopen).
struct ThreadSlot
{
    std::atomic<unsigned> generation{0};
    std::atomic<pthread_t> thread{0};
    std::atomic<pid_t> systemId{0};
    std::atomic<void *> argument{nullptr};
    std::atomic<uint64_t> name[2]{};
};
constexpr int threadSlots = 64;
ThreadSlot slots[threadSlots];

ThreadSlot *slotOfThisThread()
{
    const pthread_t self = pthread_self();
    for (ThreadSlot &slot : slots)
        if (slot.generation.load() % 2 == 1 && pthread_equal(slot.thread.load(), self))
            return &slot;
    return nullptr;
}

constexpr size_t nameBytes = sizeof(uint64_t) * 2 - 1;

void packName(const char *name, uint64_t packed[2])
{
    char bytes[sizeof(uint64_t) * 2] = {};
    strncpy(bytes, name, nameBytes);
    memcpy(packed, bytes, sizeof bytes);
}

ThreadSlot *takeSlot(void *argument)
{
    for (ThreadSlot &slot : slots)
    {
        unsigned generation = slot.generation.load();
        if (generation % 2 == 0 &&
            slot.generation.compare_exchange_strong(generation, generation + 1))
        {
            slot.thread.store(pthread_self());
            slot.systemId.store(gettid());
            slot.argument.store(argument);
            return &slot;
        }
    }
    return nullptr; // more threads than slots: counted, never visited
}

void freeSlot(ThreadSlot *slot)
{
    if (slot == nullptr)
        return;
    slot->name[0].store(0);
    slot->name[1].store(0);
    slot->argument.store(nullptr);
    slot->systemId.store(0);
    slot->thread.store(0);
    slot->generation.fetch_add(1);
}

struct ThreadStart
{
    void *(*function)(void *);
    void *argument;
};

// Counted out however the thread leaves its function, pthread_exit included.
struct CountedOut
{
    ThreadSlot *slot;
    ~CountedOut()
    {
        freeSlot(slot);
        threadsRunning.fetch_sub(1);
    }
};

// Calls `visit` with the start argument and system id of each slot taken, under one generation, by
// a thread that has named itself `name`.
template <typename Visit>
void visitSlotsNamed(const char *name, Visit visit)
{
    uint64_t wanted[2];
    packName(name, wanted);
    for (ThreadSlot &slot : slots)
    {
        const unsigned generation = slot.generation.load();
        if (generation % 2 == 0)
            continue;
        const bool named = slot.name[0].load() == wanted[0] && slot.name[1].load() == wanted[1];
        void *const argument = slot.argument.load();
        const pid_t id = slot.systemId.load();
        if (named && argument != nullptr && slot.generation.load() == generation)
            visit(argument, id);
    }
}

void *runCounted(void *start)
{
    const ThreadStart given = *static_cast<ThreadStart *>(start);
    free(start);
    CountedOut counted{takeSlot(given.argument)};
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

void library_exit_list_ask_again_while_waiting(void (*ask)(void))
{
    askAgain.store(ask);
}

void library_exit_list_visit_running_threads_named(const char *name, void (*visit)(void *argument))
{
    visitSlotsNamed(name, [visit](void *argument, pid_t) { visit(argument); });
}

int library_exit_list_system_ids_of_threads_named(const char *name, pid_t *ids, int most)
{
    int found = 0;
    visitSlotsNamed(name,
                    [&](void *, pid_t id)
                    {
                        if (found < most)
                            ids[found++] = id;
                    });
    return found;
}

bool library_exit_list_thread_is_present(pid_t id)
{
    // Signal 0 is only looked for; the id is answered for within this process alone.
    return syscall(SYS_tgkill, getpid(), id, 0) == 0 || errno != ESRCH;
}

int __wrap___cxa_atexit(void (*destructor)(void *), void *object, void *)
{
    registerTheEndOnce();
    Destructor *const entry = newDestructor();
    if (entry == nullptr)
        return 0; // no memory for it: the object is left to the process's end
    entry->function = destructor;
    entry->object = object;
    entry->older = newest.load();
    while (!newest.compare_exchange_weak(entry->older, entry))
    {
    }
    return 0;
}

int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                          void *(*function)(void *), void *argument)
{
    const auto real = theCLibrarys(__real_pthread_create, "pthread_create");
    auto *start = static_cast<ThreadStart *>(malloc(sizeof(ThreadStart)));
    if (start == nullptr)
        return EAGAIN;
    *start = ThreadStart{function, argument};
    threadsRunning.fetch_add(1);
    const int result = real(thread, attributes, runCounted, start);
    if (result != 0)
    {
        threadsRunning.fetch_sub(1);
        free(start);
    }
    return result;
}

int __wrap_pthread_setname_np(pthread_t thread, const char *name)
{
    const auto real = theCLibrarys(__real_pthread_setname_np, "pthread_setname_np");
    // A thread's first name of its own is kept: JUCE's threads name themselves as they start.
    ThreadSlot *const own =
        name != nullptr && pthread_equal(thread, pthread_self()) ? slotOfThisThread() : nullptr;
    if (own != nullptr && own->name[0].load() == 0)
    {
        uint64_t packed[2];
        packName(name, packed);
        own->name[1].store(packed[1]);
        own->name[0].store(packed[0]);
    }
    return real(thread, name);
}
