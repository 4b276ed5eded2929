// The mode bank: builds a "multi_mode" module from a solved mode table, which it takes over and
// frees. The shape creators call it with their table and sample-point rows.
#pragma once

#include "modular/module.h"
#include "modules/modal/mode_table.h"

// count: the modes asked for (held to 1 ... 50, as modal_bank_build holds it); excitation,
// listening: rows of the table's shapes. Null when memory runs out; the table is freed either way.
t_module *multi_mode_from_table(float sample_rate, int count, t_mode_table *table, int excitation,
                                int listening, const char *name);
