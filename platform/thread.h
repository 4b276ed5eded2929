// One thread start and stop pair, and sleeping.
// thread_stop waits up to 5000 ms for the thread to end; a thread that does not end in time is
// detached and left running (never cancelled), and the stop is reported on the standard error
// stream.
#pragma once

typedef struct t_thread t_thread;
typedef void (*t_thread_function)(void *argument);

// Throws std::system_error when the system refuses the thread (no room for its stack).
t_thread *thread_start(t_thread_function function, void *argument);
// Returns true when the thread ended within the wait; null is ignored (and answers true).
bool thread_stop(t_thread *thread);
bool thread_stop_within(t_thread *thread, int milliseconds);
void thread_sleep(int milliseconds);
