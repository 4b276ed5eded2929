#include "platform/hold_point.h"

#include <dlfcn.h>
#include <mutex>

namespace
{
using Hold = void (*)(const char *);

Hold holdOfTheProcess()
{
    static Hold hold = nullptr;
    static std::once_flag lookedUp;
    std::call_once(lookedUp,
                   [] { hold = reinterpret_cast<Hold>(dlsym(RTLD_DEFAULT, "qel_hold_point")); });
    return hold;
}
} // namespace

void hold_point(const char *name)
{
    if (Hold hold = holdOfTheProcess())
        hold(name);
}
