// The library's share of the process's end (exit, or a return from main) while threads it started
// still run: its exit handlers wait for those threads within one patience for the whole end,
// whatever the threads are doing, and a handler that gives up on a thread still inside the library
// has the process end at once with the status exit was given, so that no static object is
// destroyed under that thread. A child forked from a process where those threads run has none of
// them, only copies of their locks and of the descriptors they use: there the handlers wait for
// nothing.
#pragma once

// Milliseconds left of the patience (a few seconds), 0 once it is spent; the first call starts it.
int process_end_patience_left_ms(void);
// For an exit handler that gives up on a thread: as soon as the handler returns, the standard
// streams are flushed and the process ends with exit's status, before any other exit handler or
// static destructor runs. False when that cannot be arranged.
bool process_end_after_this_handler(void);
// Where the library starts a thread of its own, before it starts: notes the process it runs in.
void process_end_note_threads_started(void);
// First thing in an exit handler: true in a child forked (without exec) from the process in which
// the library started its threads; the handler then returns at once, taking no lock and posting
// nothing. When some of those threads still ran at the fork (threadsRan), the child ends as
// process_end_after_this_handler() has it, since its static objects are copies taken mid-work.
bool process_end_in_a_forked_child(bool threadsRan);
