// A small graph for module tests: a root container holding the modules, their connections and a
// signal pool of 512-sample buffers, freed as a whole.
#pragma once

#include "modular/wires.h"
#include "tests/modular/probe_module.h"

struct ModuleRig
{
    t_module *root = probe_new("root");
    t_signal_pool *pool = nullptr;

    ModuleRig() = default;
    ModuleRig(const ModuleRig &) = delete;
    ModuleRig &operator=(const ModuleRig &) = delete;
    ~ModuleRig()
    {
        signal_pool_free(pool);
        module_free(root);
    }

    t_module *add(t_module *m)
    {
        module_append_child(root, m);
        return m;
    }
    // A callback module with the given ports, every port a MIDI event port when asked.
    t_module *probe(const char *name, int n_in, int n_out, bool events = false)
    {
        t_module *m = add(probe_new(name, nullptr, n_in, n_out));
        for (int i = 1; events && i <= n_in; ++i)
            module_set_input_event_port(m, i);
        for (int i = 1; events && i <= n_out; ++i)
            module_set_output_event_port(m, i);
        return m;
    }
    // Gives every module its signal table; call after the connections are made.
    void assign()
    {
        pool = signal_pool_new(512);
        signal_pool_assign_tree(pool, root);
    }
};
