#include "platform/hold_point.h"

#include <dlfcn.h>

namespace
{
using Hold = void (*)(const char *);

// Looked up as the library loads, so that no point takes the loader's lock later, under the locks
// of its own it may hold then.
const Hold processHold = reinterpret_cast<Hold>(dlsym(RTLD_DEFAULT, "qel_hold_point"));
} // namespace

void hold_point(const char *name)
{
    if (processHold != nullptr)
        processHold(name);
}
