// The system's own lock: a recursive critical section with try-enter, handled through an opaque
// pointer. Every call accepts null and then does nothing (try-enter answers false).
#pragma once

typedef struct t_critical_section t_critical_section;

t_critical_section *critical_section_create(void);
void critical_section_delete(t_critical_section *cs);
void critical_section_enter(t_critical_section *cs);
void critical_section_leave(t_critical_section *cs);
bool critical_section_try_enter(t_critical_section *cs);
