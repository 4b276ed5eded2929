// The system's own lock: a recursive critical section with try-enter, handled through an opaque
// pointer. Every call accepts null and then does nothing (try-enter answers false).
#pragma once

typedef struct t_critical_section t_critical_section;

t_critical_section *critical_section_create(void);
void critical_section_delete(t_critical_section *cs);
void critical_section_enter(t_critical_section *cs);
void critical_section_leave(t_critical_section *cs);
bool critical_section_try_enter(t_critical_section *cs);
// Enters, sleeping while another thread holds the section, unless give_up(context) answers true
// first: then it returns false without entering. The wait ends at the holder's last leave or at
// critical_section_wake_waiters, called once give_up would answer true; with longest_sleep_ms at
// 0 or more, the waiter also looks again on its own that often, a belt against a wake-up missed.
// A leave that finds nobody waiting costs one uncontended atomic operation more, and no lock or
// system call. A leave touches the section after it has unlocked it: the section is deleted only
// once no thread may still be leaving it.
bool critical_section_enter_unless(t_critical_section *cs, bool (*give_up)(void *context),
                                   void *context, int longest_sleep_ms);
void critical_section_wake_waiters(t_critical_section *cs);
