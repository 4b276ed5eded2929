/*
 * Joins ports into nets, connects modules and their voices by port number, and looks up what a
 * port carries. A net is a linked list with one node per port, and the net field of each port
 * points at the first node, so two ports share a net exactly when these pointers are equal. The
 * module_connect family checks the numbers, which start at 1, and leaves it to port_connect to
 * accept or refuse by the states of the two ports. Connecting gives 1 on success and -1 on
 * refusal, and joins made before a later failure stay in place.
 */
#include "modular/port.h"

#include "modular/module.h"
#include "modular/signal_pool.h"
#include "modular/signals.h"
#include "platform/debug_trace.h"
#include "platform/last_error.h"

#include <climits>
#include <stdlib.h>

// A new port starts as a net of its own with a single node. Port and node are made together or not
// at all.
static t_port *port_new(t_module *owner, int number, int32_t state)
{
    auto *port = (t_port *)malloc(sizeof(t_port));
    auto *node = (t_net_node *)malloc(sizeof(t_net_node));
    if (port == nullptr || node == nullptr)
    {
        free(port);
        free(node);
        return nullptr;
    }
    node->port = port;
    node->next = nullptr;
    port->owner = owner;
    port->state = state;
    port->number = number;
    // Until a slot is set, port_events gives null for this port.
    port->slot = nullptr;
    port->event = 0;
    port->net = node;
    return port;
}

t_port *port_new_input(t_module *owner, int number)
{
    return port_new(owner, number, PORT_FREE_INPUT);
}

t_port *port_new_output(t_module *owner, int number)
{
    return port_new(owner, number, PORT_FREE_OUTPUT);
}

// Every port brings one node into its net; releasing a port unlinks exactly that node, so a net
// of any shape is freed once, whatever order its ports go in.
static void port_release(t_port *port)
{
    if (port == nullptr)
        return;
    t_net_node *previous = nullptr;
    t_net_node *node = port->net;
    while (node != nullptr && node->port != port)
    {
        previous = node;
        node = node->next;
    }
    if (node != nullptr)
    {
        // If the node was the first one, the ports left in the net still point at it and must be
        // moved to the next node before it is freed. With A, B, C in a net, releasing A makes B's
        // node the first for both B and C.
        if (previous != nullptr)
            previous->next = node->next;
        else
            for (t_net_node *rest = node->next; rest != nullptr; rest = rest->next)
                rest->port->net = node->next;
        free(node);
    }
    free(port);
}

void ports_free_inputs(t_port **ports, int count)
{
    if (ports == nullptr)
        return;
    for (int i = count - 1; i >= 0; --i)
        port_release(ports[i]);
}

void ports_free_outputs(t_port **ports, int count)
{
    if (ports == nullptr)
        return;
    for (int i = count - 1; i >= 0; --i)
        port_release(ports[i]);
}

// Hangs b's net behind a's and points every port of b's net at a's first node.
static void port_join(t_port *a, t_port *b)
{
    // Joining a1, a2 with b1 gives a1, a2, b1. The ports of a's net already point at the right
    // first node, so b's ports are the ones to update. Both ports must be in different nets, which
    // port_connect checks.
    t_net_node *first = a->net;
    t_net_node *last = first;
    while (last->next != nullptr)
        last = last->next;
    t_net_node *joined = b->net;
    last->next = joined;
    for (t_net_node *node = joined; node != nullptr; node = node->next)
        node->port->net = first;
}

int port_connect(t_port *a, t_port *b)
{
    if (a == nullptr || b == nullptr)
        return -1;
    if (a->net == b->net) // already one net: joining again would make it a loop
        return -1;
    // A free b neither drives nor receives yet; the first three cases below accept no other.
    const bool b_free = b->state == PORT_FREE_OUTPUT || b->state == PORT_FREE_INPUT;
    switch (a->state)
    {
        // Two free outputs may be joined as well, and then both count as driving.
        case PORT_FREE_OUTPUT:
            if (!b_free)
            {
                QEL_TRACE("can't connect output %d to slot %d :\n slot %d already recive signal \n",
                          a->number, b->number, b->number);
                return -1;
            }
            port_join(a, b);
            a->state = PORT_DRIVING_OUTPUT;
            b->state = b->state == PORT_FREE_OUTPUT ? PORT_DRIVING_OUTPUT : PORT_FED_INPUT;
            return 1;
        case PORT_FREE_INPUT:
            if (!b_free)
            {
                QEL_TRACE("can't connect input %d to output %d:\nslot %d already recives signal \n",
                          a->number, b->number, b->number);
                return -1;
            }
            port_join(a, b);
            // With an output, a becomes the fed side. With a second input, only b is marked as
            // fed; a stays free, so an output can still be connected to the pair through a.
            if (b->state == PORT_FREE_OUTPUT)
            {
                a->state = PORT_FED_INPUT;
                b->state = PORT_DRIVING_OUTPUT;
            }
            else
                b->state = PORT_FED_INPUT;
            return 1;
        // A driving output keeps its state, so it can be connected to further ports one after
        // another.
        case PORT_DRIVING_OUTPUT:
            if (!b_free)
            {
                QEL_TRACE("can't connect out %d to input %d:\nslot %d already recives signal \n",
                          a->number, b->number, b->number);
                return -1;
            }
            port_join(a, b);
            b->state = b->state == PORT_FREE_OUTPUT ? PORT_DRIVING_OUTPUT : PORT_FED_INPUT;
            return 1;
        // Here a is a fed input. It can pass its signal on to another free input, but an output is
        // refused.
        default:
            if (b->state != PORT_FREE_INPUT)
            {
                QEL_TRACE("can't connect inlet %d to input %d:\nslot %d already recives signal \n",
                          a->number, b->number, b->number);
                return -1;
            }
            port_join(a, b);
            b->state = PORT_FED_INPUT;
            return 1;
    }
}

bool port_is_connected(const t_port *port)
{
    return port != nullptr && (port->state == PORT_FED_INPUT || port->state == PORT_DRIVING_OUTPUT);
}

MidiEventList *port_events(const t_port *port)
{
    return port != nullptr && port->slot != nullptr ? port->slot->events : nullptr;
}

static const char *port_module_name(const t_module *m)
{
    return m->name != nullptr ? m->name : "";
}

// Returns 1 when joined and -1 otherwise. The last error text is set for numbers above the port
// counts, but not for numbers below 1 or a refusal by port_connect.
int module_connect(t_module *source, int n, t_module *destination, int m)
{
    if (source == nullptr || destination == nullptr)
        return -1;
    if (source->num_outputs < n)
    {
        last_error_set("can't connect %s output %d to %s input %d\n%s has only %d output\n",
                       port_module_name(source), n, port_module_name(destination), m,
                       port_module_name(source), source->num_outputs);
        return -1;
    }
    if (destination->num_inputs < m)
    {
        last_error_set("can't connect %s output %d to %s input %d\n%s has only %d input\n",
                       port_module_name(source), n, port_module_name(destination), m,
                       port_module_name(destination), destination->num_inputs);
        return -1;
    }
    if (n < 1 || m < 1) // never passed by the engine; refused rather than read out of bounds
        return -1;
    // Output 3 is found at index 2, hence the subtractions.
    return port_connect(source->outputs[n - 1], destination->inputs[m - 1]);
}

// Connects the two masters first and then their slaves in pairs. Both lists run from the latest
// slave to the earliest, so voices match up when they were enslaved in the same order.
int module_connect_poly(t_module *source, int n, t_module *destination, int m)
{
    int result = module_connect(source, n, destination, m);
    if (result != 1)
        return result;
    const t_module_node *s = source->slaves;
    const t_module_node *d = destination->slaves;
    // A source with a single voice feeds the same output to each voice of the destination.
    if (s == nullptr)
    {
        for (; d != nullptr && result == 1; d = d->next)
            result = module_connect(source, n, d->module, m);
        return result;
    }
    // With a single destination voice, the connection between the masters is all that is made
    // here; module_connect_poly_to_mono spreads source voices over several inputs.
    if (d == nullptr)
        return result;
    while (s != nullptr && d != nullptr)
    {
        result = module_connect(s->module, n, d->module, m);
        s = s->next;
        d = d->next;
        if (result != 1)
            break;
    }
    // Slaves left over on one side mean unequal lists: with 3 against 2, two pairs are joined
    // before this gives -1.
    if (s != nullptr || d != nullptr)
    {
        last_error_set("Module connection failed: polyphony of source differs from destination.\n");
        return -1;
    }
    return result;
}

// Voice k (1-based) in the order of enslaving, which is the reverse of the slave list.
static t_module *module_enslaved_voice(const t_module *master, unsigned count, unsigned k)
{
    // The first enslaved voice is at the tail: with a count of 3, k = 1 takes 2 steps and k = 3
    // takes none. k must lie between 1 and count, or the walk runs off the list.
    const t_module_node *node = master->slaves;
    for (unsigned i = 0; i < count - k; ++i)
        node = node->next;
    return node->module;
}

// Port number first + k x step; 0 (never a port) when it lies beyond the int range.
static int module_stepped_port(int first, unsigned k, int step)
{
    // Computed in long long so that a sum beyond int is noticed instead of overflowing. First 1,
    // step 2 and k = 3 give port 7; module_connect refuses the 0.
    const long long port = (long long)first + (long long)k * (long long)step;
    return port >= 1 && port <= INT_MAX ? (int)port : 0;
}

static unsigned module_slave_count(const t_module *m)
{
    unsigned count = 0;
    for (const t_module_node *node = m->slaves; node != nullptr; node = node->next)
        ++count;
    return count;
}

// The master goes to input m and slave k to input m + k x step: with m = 1, step 1 and 3 slaves,
// inputs 1 to 4 are used. A step of 0 fails at the first slave, because input m is already fed.
int module_connect_poly_to_mono(t_module *source, int n, t_module *destination, int m, int step)
{
    int result = module_connect(source, n, destination, m);
    if (result != 1)
        return result;
    const unsigned count = module_slave_count(source);
    for (unsigned k = 1; k <= count && result == 1; ++k)
        result = module_connect(module_enslaved_voice(source, count, k), n, destination,
                                module_stepped_port(m, k, step));
    return result;
}

// The mirror case: slave k of the destination is fed from output n + k x step. Here a step of 0
// works, since one output may drive several inputs.
int module_connect_mono_to_poly(t_module *source, int n, int step, t_module *destination, int m)
{
    int result = module_connect(source, n, destination, m);
    if (result != 1)
        return result;
    const unsigned count = module_slave_count(destination);
    for (unsigned k = 1; k <= count && result == 1; ++k)
        result = module_connect(source, module_stepped_port(n, k, step),
                                module_enslaved_voice(destination, count, k), m);
    return result;
}

// Gives null for a number outside 1 to count, which the callers below pass on or test for.
static t_port *module_port(t_port **ports, int count, int n)
{
    return ports != nullptr && n >= 1 && n <= count ? ports[n - 1] : nullptr;
}

// Null means that the signal table is not there yet or that n is no input of m, so callers need to
// test the result.
float *module_input_buffer(const t_module *m, int n)
{
    if (m == nullptr || m->signals == nullptr || n < 1 || n > m->num_inputs)
        return nullptr;
    return module_input(m, n);
}

float *module_output_buffer(const t_module *m, int n)
{
    if (m == nullptr || m->signals == nullptr || n < 1 || n > m->num_outputs)
        return nullptr;
    return module_output(m, n);
}

// Null can mean a missing module, a number out of range, a port without a slot or a slot without
// events.
MidiEventList *module_input_events(const t_module *m, int n)
{
    return m != nullptr ? port_events(module_port(m->inputs, m->num_inputs, n)) : nullptr;
}

MidiEventList *module_output_events(const t_module *m, int n)
{
    return m != nullptr ? port_events(module_port(m->outputs, m->num_outputs, n)) : nullptr;
}

// A port that does not exist counts as not connected.
bool module_input_connected(const t_module *m, int n)
{
    return m != nullptr && port_is_connected(module_port(m->inputs, m->num_inputs, n));
}

bool module_output_connected(const t_module *m, int n)
{
    return m != nullptr && port_is_connected(module_port(m->outputs, m->num_outputs, n));
}

// The mark is kept in the port itself, so it is lost when module_set_port_counts makes new ports.
// A number out of range is ignored.
void module_set_input_event_port(t_module *m, int n)
{
    t_port *port = m != nullptr ? module_port(m->inputs, m->num_inputs, n) : nullptr;
    if (port != nullptr)
        port->event = 1;
}

void module_set_output_event_port(t_module *m, int n)
{
    t_port *port = m != nullptr ? module_port(m->outputs, m->num_outputs, n) : nullptr;
    if (port != nullptr)
        port->event = 1;
}
