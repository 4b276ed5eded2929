// Creators of the engine core's own callback-based module types, sorted by type name.
#pragma once

#include "modular/module.h"

extern "C"
{
    t_module *create_cpu_time_saver_analyzer(const char *text);
}
