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

// The calls of one thread.
struct HostCallRecord;

// Around each call a host makes: the begin's writes are seen by the end before the call looks
// whether the end has begun (process_end_has_begun()). The end is handed what the begin answered
// (null for a thread that could have no record).
HostCallRecord *process_end_host_call_begins(void);
void process_end_host_call_ends(HostCallRecord *calls);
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
