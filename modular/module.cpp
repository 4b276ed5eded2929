/*
 * Builds, links, ticks and frees the module records of a graph, and gives a new record its default
 * callbacks. Records form a tree through first_child and next_sibling, while the other voices of a
 * module hang in its slaves list. Ticking and freeing follow the tree; parameter messages and the
 * load controls follow the voice lists. module_init has to run on a record before the rest can use
 * it, because the walks rely on its null links. The voice lists own their nodes but not the
 * modules these point at.
 */
#include "modular/module.h"

#include "modular/module_parameters.h"
#include "modular/port.h"
#include "modular/state_text.h"
#include "platform/last_error.h"
#include "platform/text_scan.h"

#include <stdlib.h>
#include <string.h>

static void module_nothing(t_module *) {}

static int module_save_part_default(t_module *, std::ostream &, const char *, int)
{
    return 0;
}

static int module_load_part_default(t_module *, std::istream &, int)
{
    return 0;
}

static int module_message_default(t_module *, int, ...)
{
    return 0;
}

static void module_set_sample_rate_default(t_module *, int) {}

static int module_set_midi_channel_default(t_module *, int)
{
    return 1;
}

static int module_get_midi_channel_default(t_module *)
{
    return 0;
}

static void module_parameter_changed_default(t_module *, int, intptr_t) {}

// The count is stored as 0 first and raised after the array exists, so a null array goes with a
// count of 0. Ports are numbered from 1: port n sits at index n - 1.
static t_port **module_new_ports(t_module *m, int count, bool inputs, int32_t *stored_count)
{
    *stored_count = 0;
    if (count <= 0)
        return nullptr;
    auto **ports = (t_port **)calloc((size_t)count, sizeof(t_port *));
    if (ports == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        ports[i] = inputs ? port_new_input(m, i + 1) : port_new_output(m, i + 1);
    *stored_count = count;
    return ports;
}

static void module_create_ports(t_module *m, int n_in, int n_out)
{
    m->inputs = module_new_ports(m, n_in, true, &m->num_inputs);
    m->outputs = module_new_ports(m, n_out, false, &m->num_outputs);
}

// Replaces both port arrays. Releasing the old ports also takes them out of their nets, so
// connections made through them are gone and have to be made again.
void module_set_port_counts(t_module *m, int n_in, int n_out)
{
    if (m == nullptr)
        return;
    // The ports go before the arrays, which are read to find them.
    ports_free_inputs(m->inputs, m->num_inputs);
    ports_free_outputs(m->outputs, m->num_outputs);
    free(m->inputs);
    free(m->outputs);
    module_create_ports(m, n_in, n_out);
}

// Writes the fields as if the memory were raw and frees nothing, so it belongs on a fresh record;
// on one in use, the old ports, names and lists would leak. A creator puts its own callbacks in
// after this call, as module_new_root_container does with tick.
void module_init(t_module *m, int n_in, int n_out)
{
    if (m == nullptr)
        return;
    // A null tick is allowed: the tick walks test for it and pass over the module.
    m->tick = nullptr;
    m->process = nullptr;
    m->process_idle = nullptr;
    m->set_parameter = module_set_parameter_default;
    // Slots without a real default get a function that does nothing, so they can be called without
    // a null test.
    m->destroy = module_nothing;
    m->save_state = module_save_state_default;
    m->load_state = module_load_state_default;
    m->save_part = module_save_part_default;
    m->load_part = module_load_part_default;
    m->get_parameter = module_get_parameter_default;
    m->handle_message = module_message_default;
    m->accepts_message = module_message_default;
    m->reserved1 = module_nothing;
    m->reserved2 = module_nothing;
    m->set_sample_rate = module_set_sample_rate_default;
    m->reset = module_nothing;
    m->set_midi_channel = module_set_midi_channel_default;
    m->get_midi_channel = module_get_midi_channel_default;
    m->parameter_changed = module_parameter_changed_default;
    m->set_data = nullptr;

    m->index = 0;
    module_create_ports(m, n_in, n_out);
    m->signals = nullptr;
    m->version = 1;
    m->loaded_version = 1;
    m->saved = 0;
    m->load_all = 0;
    m->protect = 1;
    m->load_mode = 0;
    m->active = 1;
    m->type_name = nullptr;
    m->name = nullptr;
    m->first_child = nullptr;
    m->next_sibling = nullptr;
    m->parent = nullptr;
    m->slaves = nullptr;
    m->parked_slaves = nullptr;
    m->master = nullptr;
    m->params = param_list_new();
    m->listener = nullptr;
    m->time_saver = nullptr;
}

static void module_free_nodes(t_module_node *node)
{
    while (node != nullptr)
    {
        t_module_node *next = node->next;
        free(node);
        node = next;
    }
}

static void module_free_chain(t_module *first);

// Everything of one record after its later siblings and its children are gone.
static void module_free_record(t_module *m)
{
    free(m->signals);
    ports_free_inputs(m->inputs, m->num_inputs);
    ports_free_outputs(m->outputs, m->num_outputs);
    free(m->inputs);
    free(m->outputs);
    free(m->name);
    free(m->type_name);
    param_list_free(m->params);
    // Frees the list nodes alone; the voices are records of their own.
    module_free_nodes(m->slaves);
    module_free_nodes(m->parked_slaves);
    // Runs last because a type's private data lies in the same block as the record, which the next
    // step frees. By now the ports, names, signal table and parameter list are gone, so a destroy
    // callback must not use them.
    if (m->destroy != nullptr)
        m->destroy(m);
    free(m);
}

// Frees a sibling chain from its end, each record after its children, without recursing along
// the chain (a graph may hold thousands of siblings).
static void module_free_chain(t_module *first)
{
    // The chain is turned round in place, needing no extra memory: A, B, C becomes C, B, A, and C
    // is freed first. Recursion happens for children alone, so its depth is that of the tree.
    t_module *reversed = nullptr;
    while (first != nullptr)
    {
        t_module *next = first->next_sibling;
        first->next_sibling = reversed;
        reversed = first;
        first = next;
    }
    while (reversed != nullptr)
    {
        // Read before the record is freed, since the link lies inside it.
        t_module *next = reversed->next_sibling;
        module_free_chain(reversed->first_child);
        module_free_record(reversed);
        reversed = next;
    }
}

// Takes the later siblings of m along with its subtree. Nothing is unlinked from a parent or an
// earlier sibling, so the caller must not follow such links to m afterwards. Null does nothing.
void module_free(t_module *m)
{
    module_free_chain(m);
}

static char *module_copy_text(const char *text)
{
    return text != nullptr ? strdup(text) : nullptr;
}

void module_set_names(t_module *m, const char *type_name, const char *name)
{
    if (m == nullptr)
        return;
    // Both copies are made before the old names are freed, so a caller may pass the module's
    // present names.
    char *new_type = module_copy_text(type_name);
    char *new_name = module_copy_text(name);
    free(m->type_name);
    free(m->name);
    m->type_name = new_type;
    m->name = new_name;
}

t_module *module_new_root_container(const char *text)
{
    int n_in = 0, n_out = 0;
    char type_name[64], name[64];
    // The first two words are skipped and not counted, so four results are needed: "x y 2 1 mix
    // main" gives 2 inputs, 1 output, type mix and name main. The width 63 leaves room for the
    // terminator in the 64-byte buffers.
    if (text_scan(text, "%*s %*s %d %d %63s %63s", &n_in, &n_out, type_name, name) != 4)
        return nullptr;
    auto *m = (t_module *)calloc(1, sizeof(t_module));
    if (m == nullptr)
    {
        last_error_set("can't alloacate memory for module %s\n", name);
        return nullptr;
    }
    module_init(m, n_in, n_out);
    module_set_names(m, type_name, name);
    // This pointer also marks the record as a container for the tick walks, which compare against
    // it.
    m->tick = module_tick_children;
    return m;
}

// Appends at the end, so children tick in the order they were added. Finding the end walks the
// whole chain, so the cost grows with the number of siblings.
void module_append_child(t_module *container, t_module *m)
{
    if (container == nullptr || m == nullptr)
        return;
    m->parent = container;
    if (container->first_child == nullptr)
    {
        container->first_child = m;
        return;
    }
    t_module *last = container->first_child;
    while (last->next_sibling != nullptr)
        last = last->next_sibling;
    last->next_sibling = m;
}

// Depth first, ticking modules without children: for A, a container holding B, then C, the order
// is A, B, C. The own tick of a module that has children is not called.
static void module_tick_leaves(t_module *first)
{
    for (t_module *child = first; child != nullptr; child = child->next_sibling)
    {
        if (child->first_child != nullptr)
            module_tick_leaves(child->first_child);
        else if (child->tick != nullptr && child->tick != module_tick_children)
            child->tick(child);
    }
}

void module_tick_children(t_module *m)
{
    for (; m != nullptr; m = m->next_sibling)
    {
        // A childless container has to be passed over, because its tick is this very function and
        // calling it would recurse without end.
        if (m->first_child != nullptr)
            module_tick_leaves(m->first_child);
        else if (m->tick != nullptr && m->tick != module_tick_children) // a childless container
            m->tick(m);
    }
}

// Children are paired by position, the first with the first and so on down the tree, so a voice
// should have the same shape as its master. Pairing stops at the shorter chain.
void module_enslave(t_module *master, t_module *voice)
{
    if (master == nullptr || voice == nullptr)
        return;
    auto *node = (t_module_node *)malloc(sizeof(t_module_node));
    if (node != nullptr)
    {
        node->module = voice;
        node->next = master->slaves;
        master->slaves = node;
        voice->master = master;
    }
    t_module *voice_child = voice->first_child;
    for (t_module *child = master->first_child; child != nullptr && voice_child != nullptr;
         child = child->next_sibling, voice_child = voice_child->next_sibling)
        module_enslave(child, voice_child);
}

static void module_park(t_module *master)
{
    for (t_module_node *node = master->slaves; node != nullptr; node = node->next)
    {
        node->module->saved = master->saved;
        node->module->master = nullptr;
    }
    // A list parked earlier is freed before its pointer is overwritten.
    module_free_nodes(master->parked_slaves);
    master->parked_slaves = master->slaves;
    master->slaves = nullptr;
    // The walk goes down only through children that have slaves of their own.
    for (t_module *child = master->first_child; child != nullptr; child = child->next_sibling)
        if (child->slaves != nullptr)
            module_park(child);
}

// Returning early when there are no slaves keeps the parked list of an earlier call; parking again
// would replace it with an empty one.
void module_detach_slaves(t_module *master)
{
    if (master == nullptr || master->slaves == nullptr)
        return;
    module_park(master);
}

static unsigned module_count_nodes(const t_module_node *node)
{
    unsigned count = 0;
    for (; node != nullptr; node = node->next)
        ++count;
    return count;
}

// Counts the master too, and falls back on the parked list: with 3 slaves the result is 4, before
// and after module_detach_slaves.
unsigned module_voice_count(const t_module *m)
{
    if (m == nullptr)
        return 0;
    if (m->slaves != nullptr)
        return 1 + module_count_nodes(m->slaves);
    return 1 + module_count_nodes(m->parked_slaves);
}

bool module_tree_holds(const t_module *m, const void *pointer)
{
    for (; m != nullptr; m = m->next_sibling)
        if (m == pointer || module_tree_holds(m->first_child, pointer))
            return true;
    return false;
}

bool module_graph_holds(const t_module *m, const void *pointer)
{
    if (m == nullptr || pointer == nullptr)
        return false;
    // Climbs to the topmost container first, so m may be any module of the graph. Siblings of that
    // container are not searched.
    while (m->parent != nullptr)
        m = m->parent;
    return m == pointer || module_tree_holds(m->first_child, pointer);
}

// Writes at most n pointers and returns how many were written, not how many slaves there are.
unsigned module_get_slaves(const t_module *m, t_module **out, unsigned n)
{
    if (m == nullptr || out == nullptr)
        return 0;
    unsigned count = 0;
    for (const t_module_node *node = m->slaves; node != nullptr && count < n; node = node->next)
        out[count++] = node->module;
    return count;
}

// The slaves get the message before m does, and all receive the same message object. Return values
// are dropped.
void module_broadcast_parameter(t_module *m, t_message *message)
{
    if (m == nullptr || message == nullptr)
        return;
    for (t_module_node *node = m->slaves; node != nullptr; node = node->next)
        module_broadcast_parameter(node->module, message);
    if (m->set_parameter != nullptr)
        m->set_parameter(m, message);
}

void module_set_saved(t_module *m, int value)
{
    if (m != nullptr)
        m->saved = value;
}

// Reaches m and its direct slaves; children of m keep their value.
static void module_set_protect_value(t_module *m, int value)
{
    if (m == nullptr)
        return;
    m->protect = value;
    for (t_module_node *node = m->slaves; node != nullptr; node = node->next)
        node->module->protect = value;
}

void module_set_protect(t_module *m)
{
    module_set_protect_value(m, 1);
}

void module_clear_protect(t_module *m)
{
    module_set_protect_value(m, 0);
}

void module_set_load_all(t_module *m, int value)
{
    if (m == nullptr)
        return;
    m->load_all = value;
    for (t_module_node *node = m->slaves; node != nullptr; node = node->next)
        node->module->load_all = value;
}
