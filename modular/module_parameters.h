// A module's parameter list: the Parameter objects it registered, each with flags saying which
// engine services may touch it, and the default set_parameter / get_parameter callbacks.
#pragma once

#include "modular/message.h"

#include <stdint.h>

class Parameter;
struct t_module;

enum
{
    PARAM_NOT_LOADED = 0x01,   // the default load_state skips it
    PARAM_NOT_SAVED = 0x04,    // the default save_state skips it
    PARAM_NOT_REPORTED = 0x08, // value queries and the default get_parameter skip it
    PARAM_NOT_SETTABLE = 0x10, // the default set_parameter skips it
    PARAM_PROTECTED = 0x20,    // loaded only as the record's load controls allow
    PARAM_REPORT_TEXT = 0x40   // reported by display text after a state load
};

typedef struct t_param_node
{
    struct t_param_node *previous;
    struct t_param_node *next;
    Parameter *parameter; // not owned
    int32_t flags;
} t_param_node;

typedef struct t_param_list
{
    t_param_node *first;
    t_param_node *last;
    int64_t count;
} t_param_list;

t_param_list *param_list_new(void);
// Deletes the nodes (from the tail) and the list; the parameters belong to their module.
void param_list_free(t_param_list *list);

void module_add_parameter(t_module *m, Parameter *parameter, int flags);
t_param_node *module_find_parameter(const t_module *m, int id);
t_param_node *module_find_parameter_by_name(const t_module *m, const char *name);

// Kind 4 messages carry a heap std::string; when owns.flag is set the receiver deletes it.
int module_set_parameter_default(t_module *m, t_message *message);
int module_get_parameter_default(t_module *m, int id, t_message *out);
int module_query_parameter(t_module *m, int id, t_message *reply);
