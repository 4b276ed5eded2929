// The graph's module index (0 to 4095) and its MIDI controller assignments: for 17 channel rows
// (MIDI channels 1 to 16, then omni) and 130 controller slots, a list of (module, parameter,
// range) entries, newest first, that turn a controller value into a parameter value.
#pragma once

#include "modular/module.h"

#include <stdint.h>

struct t_midi_bus;

#define CONTROLLER_MAP_ROWS  17
#define CONTROLLER_MAP_SLOTS 130 // 0-127 controllers, 128 channel pressure, 129 pitch bend

#define CONTROLLER_MAP_POOL 1024

typedef struct controller_assignment
{
    t_module *module;
    int32_t module_index; // the module's index when the assignment was made
    int32_t parameter;
    float scale;  // added per controller step
    float offset; // the value at controller value 0
    struct controller_assignment *next;
} controller_assignment;

typedef struct controller_map
{
    t_module_node *index;                // MODULE_INDEX_COUNT entries; next is always null
    controller_assignment **assignments; // CONTROLLER_MAP_ROWS x CONTROLLER_MAP_SLOTS heads
    int32_t next_id;
    // Assignments come from a block reserved with the map, so MIDI learn on the audio thread
    // never allocates; past CONTROLLER_MAP_POOL assignments new ones are dropped and counted.
    controller_assignment *pool;
    controller_assignment *free_assignments;
    int32_t dropped_assignments;
} controller_map;

controller_map *controller_map_new(void);
void controller_map_free(controller_map *map);
void controller_map_set_module(controller_map *map, t_module *module, int i);
t_module *controller_map_get_module(const controller_map *map, unsigned i);
int controller_map_next_id(controller_map *map);
// Delivers the message to the module under its module index and to all that module's voices.
void controller_map_send(controller_map *map, t_message *message);

// channel 1 to 17, slot 0 to 129; minimum and maximum are normalised (0 to 1).
void controller_map_add_assignment(controller_map *map, t_module *module, int parameter,
                                   int channel, int slot, float minimum, float maximum);
void controller_map_set_assignment_minimum(controller_map *map, t_module *module, int parameter,
                                           float x);
void controller_map_set_assignment_maximum(controller_map *map, t_module *module, int parameter,
                                           float x);
// Removes every assignment of the parameter; each one removed unsubscribes its row's bus state.
int controller_map_remove_module_assignments(t_midi_bus *bus, controller_map *map, t_module *module,
                                             int parameter);
int controller_map_has_assignment(const controller_map *map, const t_module *module, int parameter);
controller_assignment *controller_map_first_assignment(const controller_map *map, int channel,
                                                       int slot);

// v x scale + offset on the parameter's MIDI scale, less 0.3 when the scale is negative.
float controller_assignment_value(const controller_assignment *a, int v);
int controller_assignment_parameter(const controller_assignment *a);
t_module *controller_assignment_module(const controller_assignment *a);
controller_assignment *controller_assignment_next(const controller_assignment *a);
