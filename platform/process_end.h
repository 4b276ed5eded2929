// The library's share of the process's end (exit, or a return from main) while threads it started
// still run: its exit handlers wait for those threads within one patience for the whole end,
// whatever the threads are doing, and a handler that gives up on a thread still inside the library
// has the process end at once with the status exit was given, so that no static object is
// destroyed under that thread. A child made (by fork, _Fork or the system call) while those
// threads run ends at once.
#pragma once

// Milliseconds left of the patience (a few seconds), 0 once it is spent; the first call starts it.
int process_end_patience_left_ms(void);
// The library's end has begun once the first of its exit handlers runs (a thread stop, or the
// destruction of its static objects), whether or not a forked child's or a cut-short end skips
// the rest: from then on every call a host makes into the library returns at once with its
// plain answer, starting nothing and touching nothing that the end stops or destroys. The first
// call notes the host calls then under way on other threads (process_end_host_calls.h).
void process_end_begins(void);
bool process_end_has_begun(void);
// Flushes the C standard streams and the C++ ones (unsynchronised C++ streams keep buffers of their
// own, flushed otherwise only when the last of the process's stream initialisers is destroyed).
void process_end_flush_streams(void);
// For an exit handler that gives up on a thread: as soon as the handler returns, the standard
// streams are flushed and the process ends with exit's status, before any other exit handler or
// static destructor runs, every standard stream flushed. False when that cannot be arranged.
bool process_end_after_this_handler(void);
// True once a handler has asked for that, whether or not it could be arranged: the library's
// static objects are then never destroyed.
bool process_end_is_cut_short(void);
// The library's work that a forked child must not wait for: each thread of its own, counted from
// just before it starts until it has left the library's code, and each stretch in which a thread
// holds a lock that the exit handlers take or owns a thread they would wait for (a close, a start
// or end of the GUI). Counted with atomics alone.
void process_end_work_begins(void);
void process_end_work_ends(void);
// True in a child made (without exec) while any of that work went on in its parent, however it
// was made: the child has none of those threads, only copies of their locks, of the descriptors
// they use and of the parent's connections. Nothing the library does there may touch those. A
// child made with none of it going on is a process like any other, also when it then starts work
// of its own.
bool process_is_a_child_forked_mid_work(void);
// First thing in each of the library's exit handlers: true in such a child, where the handler
// returns at once, taking no lock, posting nothing and waiting for nothing, and the child ends as
// process_end_after_this_handler() has it.
bool process_end_in_a_child_forked_mid_work(void);

// One stretch of that work, for the length of a scope.
class ProcessEndWork
{
public:
    ProcessEndWork() { process_end_work_begins(); }
    ~ProcessEndWork() { process_end_work_ends(); }
    ProcessEndWork(const ProcessEndWork &) = delete;
    ProcessEndWork &operator=(const ProcessEndWork &) = delete;
};
