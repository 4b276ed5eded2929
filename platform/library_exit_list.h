// The library's own exit list. Linked with -Wl,--wrap=__cxa_atexit, every destructor of a static
// object that the library's code registers (JUCE's, compiled into it, included) goes onto this
// list instead of the process's; host and system libraries keep theirs. One handler, registered
// with the process once per load as the first such object is made (at the library's load), runs
// those destructors, last registered first, at the process's end, unless
//  - the process is a child forked while the library's work went on (process_end.h),
//  - a thread stop had the process end at once, or
//  - a thread started with pthread_create by the library's code still runs: JUCE's threads (its
//    timer thread runs until JUCE ends, which it cannot with an editor open); the objects are then
//    left to it.
// The threads the library starts with std::thread (the GUI's loop, the scripts' workers) are
// stopped by thread stops. Each is registered with the process once per load where it is added,
// after that handler, so it runs before it, and no static object of the library is destroyed
// under one of those threads, whenever the object was first made; the process's exit handlers
// (whose lock a forked child's exit needs) are touched once per load for each. Where the library
// is not linked so (a test program, the standalone application), the handler is registered at the
// first thread stop, before it, and the static objects stay on the process's list.
#pragma once

#include <pthread.h>

// Registers a function that stops threads of the library at the process's end, to run before the
// library's static objects are destroyed; once per load for each. False when it could not be
// registered.
bool library_exit_list_add_thread_stop(void (*stop)(void));

// Linked with --wrap=pthread_create, each thread the library's code starts with it is counted from
// its creation until its function returns (or it leaves it by pthread_exit or a cancellation).
int library_exit_list_threads_running(void);

extern "C"
{
    // The wrapped registration: the destructor goes onto the library's list (onto the process's
    // only if the list is full, which no build of the library comes near).
    int __wrap___cxa_atexit(void (*destructor)(void *), void *object, void *module);
    int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*function)(void *), void *argument);
}
