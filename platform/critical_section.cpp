#include "platform/critical_section.h"

#include <mutex>

struct t_critical_section
{
    std::recursive_mutex mutex;
};

t_critical_section *critical_section_create(void)
{
    return new t_critical_section;
}

void critical_section_delete(t_critical_section *cs)
{
    delete cs;
}

void critical_section_enter(t_critical_section *cs)
{
    if (cs != nullptr)
        cs->mutex.lock();
}

void critical_section_leave(t_critical_section *cs)
{
    if (cs != nullptr)
        cs->mutex.unlock();
}

bool critical_section_try_enter(t_critical_section *cs)
{
    return cs != nullptr && cs->mutex.try_lock();
}
