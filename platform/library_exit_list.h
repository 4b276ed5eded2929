// The library's own exit list. Linked with -Wl,--wrap=__cxa_atexit, every destructor of a static
// object that the library's code registers (JUCE's, compiled into it, included) goes onto this
// list instead of the process's, however many there are; host and system libraries keep theirs.
// One handler, registered with the process once per load as the first such object is made (at
// the library's load), runs those destructors, last registered first, at the process's end,
// unless
//  - the process is a child forked while the library's work went on (process_end.h), or
//  - a thread stop had the process end at once.
// Before it destroys anything it waits, within the end's patience, for the threads the library's
// code started with pthread_create (JUCE's; the GUI's stop asks its timer thread to end) and for
// the host calls that were under way on other threads as the end began (process_end_host_calls.h):
// while one still runs then, the objects are left to it and only the standard streams are flushed.
// An object whose registration finds no memory for its entry is never destroyed, as at an end cut
// short: a destructor on the process's own list would run out of order, and in a forked child.
// The threads the library starts with std::thread (the GUI's loop, the scripts' workers) are
// stopped by thread stops. Each is registered with the process once per load where it is added,
// after that handler, so it runs before it, and no static object of the library is destroyed
// under one of those threads, whenever the object was first made; the process's exit handlers
// (whose lock a forked child's exit needs) are touched once per load for each. Where the library
// is not linked so (a test program, the standalone application), the handler is registered at the
// first thread stop, before it, and the static objects stay on the process's list.
#pragma once

#include <pthread.h>
#include <sys/types.h>

// Registers a function that stops threads of the library at the process's end, to run before the
// library's static objects are destroyed; once per load for each. False when it could not be
// registered.
bool library_exit_list_add_thread_stop(void (*stop)(void));

// Linked with --wrap=pthread_create, each thread the library's code starts with it is counted from
// its creation until its function returns (or it leaves it by pthread_exit or a cancellation).
int library_exit_list_threads_running(void);

// Calls `visit` with the start argument of each counted thread still running that has named itself
// `name` (linked with --wrap=pthread_setname_np; names are cut to 15 bytes, as the system's). The
// caller vouches that those arguments still point at live objects.
void library_exit_list_visit_running_threads_named(const char *name, void (*visit)(void *argument));

// Writes the system's ids (gettid) of up to `most` of those threads and answers how many it wrote.
int library_exit_list_system_ids_of_threads_named(const char *name, pid_t *ids, int most);

// Whether this process still has the thread of that system id: a thread is there until the system
// has ended it, some time after its function returned and its count went.
bool library_exit_list_thread_is_present(pid_t id);

// While the exit list waits for the library's threads, `ask` is called every few milliseconds (the
// last function given); set by a stop that has asked threads to end and knows they may be asked
// again.
void library_exit_list_ask_again_while_waiting(void (*ask)(void));

extern "C"
{
    // The wrapped registration: the destructor goes onto the library's list.
    int __wrap___cxa_atexit(void (*destructor)(void *), void *object, void *module);
    int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*function)(void *), void *argument);
    int __wrap_pthread_setname_np(pthread_t thread, const char *name);
}
