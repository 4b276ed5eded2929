// A module's signal table and its accessors, used by every module family. The table holds a pair
// {buffer, null} per input, then per output, in port order; the graph fills it at setup.
#pragma once

#include "modular/module.h"

class MidiEventList;

// Unchecked, for process loops: n is 1-based and within the port count.
inline float *module_input(const t_module *m, int n)
{
    return m->signals[2 * (n - 1)];
}

inline float *module_output(const t_module *m, int n)
{
    return m->signals[2 * (m->num_inputs + n - 1)];
}

// Checked: null for a null module, a module without a table, or n outside 1..count.
float *module_input_buffer(const t_module *m, int n);
float *module_output_buffer(const t_module *m, int n);
MidiEventList *module_input_events(const t_module *m, int n);
MidiEventList *module_output_events(const t_module *m, int n);
bool module_input_connected(const t_module *m, int n);
bool module_output_connected(const t_module *m, int n);
// Mark port n as a MIDI event port; numbers outside 1..count are ignored.
void module_set_input_event_port(t_module *m, int n);
void module_set_output_event_port(t_module *m, int n);
