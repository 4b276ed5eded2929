// A small callback module for engine tests: it logs its tick, parameter messages, notifications
// and destruction, so tests can check the order in which the engine reaches records.
#pragma once

#include "modular/wires.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

typedef std::vector<std::string> ProbeLog;

typedef struct t_probe
{
    t_module module;
    ProbeLog *log;  // owned by the test
    char label[32]; // the instance name, still readable in destroy after the names are freed
} t_probe;

inline void probe_note(t_module *m, const std::string &what)
{
    t_probe *x = (t_probe *)m;
    if (x->log != nullptr)
        x->log->push_back(what + " " + x->label);
}

inline t_module *probe_new(const char *name, ProbeLog *log = nullptr, int n_in = 0, int n_out = 0)
{
    auto *x = (t_probe *)calloc(1, sizeof(t_probe));
    module_init(&x->module, n_in, n_out);
    x->log = log;
    snprintf(x->label, sizeof x->label, "%s", name);
    x->module.tick = [](t_module *m) { probe_note(m, "tick"); };
    x->module.destroy = [](t_module *m) { probe_note(m, "destroy"); };
    x->module.parameter_changed = [](t_module *m, int id, intptr_t how)
    { probe_note(m, "changed " + std::to_string(id) + "/" + std::to_string((int)how)); };
    module_set_names(&x->module, "probe", name);
    return &x->module;
}

// Routes every parameter message through the default callback after logging it.
inline void probe_log_messages(t_module *m)
{
    m->set_parameter = [](t_module *x, t_message *message)
    {
        probe_note(x, "set " + std::to_string(message->id));
        return module_set_parameter_default(x, message);
    };
}
