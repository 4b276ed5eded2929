// The callback-based module record: twenty function slots, then the fields the engine manages
// (ports, signal table, versions, load controls, names, tree links, voice lists, parameters,
// listener, time saver). A creator allocates it with the type's private data right behind it.
#pragma once

#include "modular/message.h"
#include "modular/setup_messages.h"

#include <iosfwd>
#include <stdint.h>

struct t_port;
struct t_param_list;
struct t_time_saver;
class QelGuiQueueWriter;

typedef struct t_module t_module;

// How a parameter_changed notification came about.
enum
{
    PARAMETER_REGISTERED = 0,
    PARAMETER_LOADED = 1,
    PARAMETER_SET_BY_MESSAGE = 2
};

#define MODULE_INDEX_COUNT 4096 // module indices run from 0 to 4095
// The most inputs or outputs a creation text may ask of one module: as many as a graph can hold
// modules to wire them to. Creators refuse larger counts rather than allocate them.
#define MODULE_MAX_PORTS 4096

typedef struct t_module_node
{
    t_module *module;
    struct t_module_node *next;
} t_module_node;

struct t_module
{
    void (*tick)(t_module *m);
    void (*process)(t_module *m, int n);
    void (*process_idle)(t_module *m, int n);
    int (*set_parameter)(t_module *m, t_message *message);
    void (*destroy)(t_module *m);
    int (*save_state)(t_module *m, std::ostream &out, const char *indent);
    int (*load_state)(t_module *m, std::istream &in);
    int (*save_part)(t_module *m, std::ostream &out, const char *indent, int kind);
    int (*load_part)(t_module *m, std::istream &in, int kind);
    int (*get_parameter)(t_module *m, int id, t_message *out);
    int (*handle_message)(t_module *m, int kind, ...);
    int (*accepts_message)(t_module *m, int kind, ...);
    void (*reserved1)(t_module *m);
    void (*reserved2)(t_module *m);
    void (*set_sample_rate)(t_module *m, int rate);
    void (*reset)(t_module *m);
    int (*set_midi_channel)(t_module *m, int channel); // 1-based
    int (*get_midi_channel)(t_module *m);              // 1-based, 0 for none
    void (*parameter_changed)(t_module *m, int id, intptr_t how);
    int (*set_data)(t_module *m, const void *data, intptr_t length);

    int32_t index; // unique within a graph, 0 to 4095
    int32_t num_inputs;
    t_port **inputs;
    int32_t num_outputs;
    t_port **outputs;
    float **signals; // {buffer, null} per input, then per output (signals.h)
    int32_t version;
    int32_t loaded_version;
    int32_t saved;
    int32_t load_all;
    int32_t protect;
    int32_t load_mode;
    uint8_t active;
    char *type_name; // malloc'ed, freed by module_free
    char *name;      // malloc'ed instance name, freed by module_free
    t_module *first_child;
    t_module *next_sibling;
    t_module *parent;
    t_module_node *slaves;        // the other voices, most recently enslaved first
    t_module_node *parked_slaves; // the slave list before module_detach_slaves
    t_module *master;
    t_param_list *params;
    QelGuiQueueWriter *listener;
    t_time_saver *time_saver;
};

void module_init(t_module *m, int n_in, int n_out);
void module_free(t_module *m);
// Copies both names (either may be null); the previous copies are freed.
void module_set_names(t_module *m, const char *type_name, const char *name);
t_module *module_new_root_container(const char *text);
void module_append_child(t_module *container, t_module *m);
void module_tick_children(t_module *m);

void module_enslave(t_module *master, t_module *voice);
void module_detach_slaves(t_module *master);
unsigned module_voice_count(const t_module *m);
// Whether m, its subtree or a later sibling (and theirs) is the record at that address; addresses
// are compared, never followed.
bool module_tree_holds(const t_module *m, const void *pointer);
// Whether the graph of m, the tree of its topmost container, holds the record at that address.
bool module_graph_holds(const t_module *m, const void *pointer);
unsigned module_get_slaves(const t_module *m, t_module **out, unsigned n);
void module_broadcast_parameter(t_module *m, t_message *message);

void module_set_saved(t_module *m, int value);
void module_set_protect(t_module *m);
void module_clear_protect(t_module *m);
void module_set_load_all(t_module *m, int value);
