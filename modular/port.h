// Ports and nets: every input and output of a module is a t_port; connecting an output to an input
// joins the two ports' nets, and each net later shares one signal slot of the graph's pool.
#pragma once

#include <stdint.h>

struct t_module;
struct t_signal_slot;
class MidiEventList;

enum
{
    PORT_FED_INPUT = 0,      // takes its signal from a net
    PORT_DRIVING_OUTPUT = 1, // in a net with at least one other port
    PORT_FREE_INPUT = 2,
    PORT_FREE_OUTPUT = 3
};

typedef struct t_net_node
{
    struct t_port *port;
    struct t_net_node *next;
} t_net_node;

typedef struct t_port
{
    t_module *owner;
    int32_t state;  // PORT_*
    int32_t number; // 1-based within its module's inputs or outputs
    t_signal_slot *slot;
    int32_t event; // 1 when the port carries MIDI events
    t_net_node *net;
} t_port;

t_port *port_new_input(t_module *owner, int number);
t_port *port_new_output(t_module *owner, int number);
void ports_free_inputs(t_port **ports, int count);
void ports_free_outputs(t_port **ports, int count);
void module_set_port_counts(t_module *m, int n_in, int n_out);

int port_connect(t_port *a, t_port *b); // 1 joined, -1 refused
bool port_is_connected(const t_port *port);
MidiEventList *port_events(const t_port *port);

// All return 1 when every port pair was joined, -1 otherwise; port numbers are 1-based.
int module_connect(t_module *source, int n, t_module *destination, int m);
int module_connect_poly(t_module *source, int n, t_module *destination, int m);
int module_connect_poly_to_mono(t_module *source, int n, t_module *destination, int m, int step);
int module_connect_mono_to_poly(t_module *source, int n, int step, t_module *destination, int m);
