// The library's own exit list. Linked with -Wl,--wrap=__cxa_atexit, every destructor of a static
// object that the library's code registers (JUCE's, compiled into it, included) goes onto this
// list instead of the process's; host and system libraries keep theirs. One handler, registered
// with the process once per load as the first such object is made (at the library's load), runs
// at the process's end:
//  - in a child forked while the library's work went on, nothing (process_end.h);
//  - the thread stops added here, last added first;
//  - unless one of them had the process end at once, or a thread started by the library's own
//    code still runs (JUCE's timer thread runs until JUCE ends, which it cannot with an editor
//    open), the static objects' destructors, last registered first.
// So no static object of the library is destroyed under one of its threads, whenever the object
// was first made, and the process's list of exit handlers (whose lock a forked child's exit needs)
// is touched once per load. Where the library is not linked so (a test program), the handler is
// registered at the first thread stop and the static objects stay on the process's list.
#pragma once

#include <pthread.h>

// Adds a function that stops threads of the library at the process's end. Takes no lock: any
// thread may add one at any time. False when the list is full (it holds a few).
bool library_exit_list_add_thread_stop(void (*stop)(void));

// Linked with --wrap=pthread_create, each thread the library's own code starts with it (JUCE's) is
// counted from its creation until its function returns; std::thread and the host's threads are
// not.
int library_exit_list_threads_running(void);

extern "C"
{
    // The wrapped registration: the destructor goes onto the library's list (onto the process's
    // only if the list is full, which no build of the library comes near).
    int __wrap___cxa_atexit(void (*destructor)(void *), void *object, void *module);
    int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*function)(void *), void *argument);
}
