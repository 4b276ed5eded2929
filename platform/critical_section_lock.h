// Holds a critical section for the life of the object (null is ignored), so a lock is released
// however the scope is left, by a Lua error or an exception included.
#pragma once

#include "platform/critical_section.h"

class CriticalSectionLock
{
public:
    explicit CriticalSectionLock(t_critical_section *cs) : lock(cs)
    {
        critical_section_enter(lock);
    }
    // Takes over a lock the caller has entered already.
    struct Entered
    {
    };
    CriticalSectionLock(t_critical_section *cs, Entered) : lock(cs) {}
    ~CriticalSectionLock() { critical_section_leave(lock); }
    CriticalSectionLock(const CriticalSectionLock &) = delete;
    CriticalSectionLock &operator=(const CriticalSectionLock &) = delete;

private:
    t_critical_section *lock = nullptr;
};
