// The bowed mode bank: builds a "bowed_multi_mode" module from a solved mode table, which it takes
// over and frees. The bowed shape creators call it with their table and sample-point rows.
#pragma once

#include "modular/module.h"
#include "modules/modal/mode_table.h"

// count: the modes asked for (held to 1 ... 50); excitation (the bow), listening: rows of the
// table's shapes. Null when there is no table or memory runs out; the table is freed either way.
t_module *bowed_multi_mode_from_table(float sample_rate, int count, t_mode_table *table,
                                      int excitation, int listening, const char *name);
