/*
 * Keeps two tables for a module graph: modules by index, and lists of MIDI controller assignments
 * by channel and slot. Assignments are taken from a fixed pool and pushed on the front of a list;
 * removal puts them back on the pool's free chain, so after creation nothing here allocates. A
 * reader takes the first assignment of a channel and slot, follows the next pointers and asks each
 * one for its value, module and parameter. The modules themselves are only pointed to, not owned.
 * There are no locks, so callers must not change the map from two threads at once.
 */
#include "modular/controller_map.h"

#include "modular/midi_bus.h"

#include <stdlib.h>

// 1 / 127, used to bring an offset on the MIDI scale back to the normalised 0 to 1 range.
#define ONE_127TH 0.007874016f

// Gives the address of the list head, not the head itself, so that an add can replace it. Null
// means the map, channel or slot is unusable.
static controller_assignment **controller_map_list(const controller_map *map, int channel, int slot)
{
    if (map == nullptr || channel < 1 || channel > CONTROLLER_MAP_ROWS || slot < 0 ||
        slot >= CONTROLLER_MAP_SLOTS)
        return nullptr;
    // Channels count from 1 but rows from 0: channel 1, slot 0 is entry 0, and channel 17, slot
    // 129 is 16 x 130 + 129 = 2209, the last of 2210.
    return &map->assignments[(channel - 1) * CONTROLLER_MAP_SLOTS + slot];
}

controller_map *controller_map_new(void)
{
    auto *map = (controller_map *)calloc(1, sizeof(controller_map));
    if (map == nullptr)
        return nullptr;
    map->index = (t_module_node *)calloc(MODULE_INDEX_COUNT, sizeof(t_module_node));
    map->assignments = (controller_assignment **)calloc(CONTROLLER_MAP_ROWS * CONTROLLER_MAP_SLOTS,
                                                        sizeof(controller_assignment *));
    map->pool = (controller_assignment *)calloc(CONTROLLER_MAP_POOL, sizeof(controller_assignment));
    // All three blocks are checked together; free accepts null, so whichever of them failed, the
    // others are released and no half-built map gets out.
    if (map->index == nullptr || map->assignments == nullptr || map->pool == nullptr)
    {
        free(map->index);
        free(map->assignments);
        free(map->pool);
        free(map);
        return nullptr;
    }
    // Chains the whole pool into the free list in array order; the last entry ends it with null.
    for (int i = 0; i < CONTROLLER_MAP_POOL; ++i)
        map->pool[i].next = i + 1 < CONTROLLER_MAP_POOL ? &map->pool[i + 1] : nullptr;
    map->free_assignments = map->pool;
    // Ids start at 1, which keeps them apart from the 0 that controller_map_next_id answers for a
    // null map.
    map->next_id = 1;
    return map;
}

void controller_map_free(controller_map *map)
{
    if (map == nullptr)
        return;
    free(map->pool); // every assignment lives in it
    free(map->assignments);
    free(map->index);
    free(map);
}

// Passing a null module empties the entry, after which messages to that index go nowhere.
void controller_map_set_module(controller_map *map, t_module *module, int i)
{
    if (map == nullptr || i < 0 || i >= MODULE_INDEX_COUNT)
        return;
    map->index[i].module = module;
}

t_module *controller_map_get_module(const controller_map *map, unsigned i)
{
    // The index is unsigned, so one comparison is enough: a negative int converted by a caller
    // becomes a huge number and is refused.
    if (map == nullptr || i >= MODULE_INDEX_COUNT)
        return nullptr;
    return map->index[i].module;
}

int controller_map_next_id(controller_map *map)
{
    return map != nullptr ? map->next_id++ : 0;
}

void controller_map_send(controller_map *map, t_message *message)
{
    if (message == nullptr || message->module < 0)
        return;
    t_module *module = controller_map_get_module(map, (unsigned)message->module);
    if (module != nullptr)
        module_broadcast_parameter(module, message);
}

// Does not look for an existing entry, so adding the same parameter twice gives two entries. It
// takes no bus subscription either, though removal gives one back for each entry when a bus is
// passed; the caller has to keep the two in balance.
void controller_map_add_assignment(controller_map *map, t_module *module, int parameter,
                                   int channel, int slot, float minimum, float maximum)
{
    controller_assignment **list = controller_map_list(map, channel, slot);
    if (list == nullptr || module == nullptr)
        return;
    controller_assignment *a = map->free_assignments;
    if (a == nullptr)
    {
        ++map->dropped_assignments;
        return;
    }
    // The free chain must advance before next is reused below as the link into the assignment
    // list.
    map->free_assignments = a->next;
    a->module = module;
    a->module_index = module->index;
    a->parameter = parameter;
    // Stored so that v x scale + offset runs from 127 x minimum to 127 x maximum. For 0.25 to 0.75
    // the scale is 0.5 and the offset 31.75, so v = 127 gives 95.25, which is 127 x 0.75. A
    // minimum above the maximum gives a negative scale, and the parameter then falls as the
    // controller rises.
    a->scale = maximum - minimum;
    a->offset = 127.0f * minimum;
    a->next = *list;
    *list = a;
}

static float controller_clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// Calls `edit` for every assignment of that module parameter in the whole table.
template <typename Edit>
static void controller_map_each(controller_map *map, const t_module *module, int parameter,
                                Edit edit)
{
    if (map == nullptr)
        return;
    // The loop reads a->next after the edit has run, so an edit may change the range fields but
    // must not unlink or recycle the entry.
    for (int i = 0; i < CONTROLLER_MAP_ROWS * CONTROLLER_MAP_SLOTS; ++i)
        for (controller_assignment *a = map->assignments[i]; a != nullptr; a = a->next)
            if (a->module == module && a->parameter == parameter)
                edit(a);
}

void controller_map_set_assignment_minimum(controller_map *map, t_module *module, int parameter,
                                           float x)
{
    x = controller_clamp01(x);
    controller_map_each(map, module, parameter,
                        [x](controller_assignment *a)
                        {
                            // The upper end is scale + offset / 127, and taking x from it keeps
                            // that end in place. The old offset is needed here, so this line must
                            // come before the next. From scale 1 and offset 0, x = 0.25 gives
                            // scale 0.75 and offset 32.15.
                            a->scale = a->scale - x + a->offset * ONE_127TH;
                            a->offset = 127.0f * x + 0.4f;
                        });
}

void controller_map_set_assignment_maximum(controller_map *map, t_module *module, int parameter,
                                           float x)
{
    // The 1.01 factor lets x reach the full 1.0 slightly early: 0.5 becomes 0.505, and anything
    // from about 0.991 up is clamped to 1. The 0.4 taken off below is the amount the minimum
    // setter adds to the offset.
    const float y = controller_clamp01(1.01f * x);
    controller_map_each(map, module, parameter,
                        [y](controller_assignment *a)
                        { a->scale = y - (a->offset - 0.4f) * ONE_127TH; });
}

int controller_map_remove_module_assignments(t_midi_bus *bus, controller_map *map, t_module *module,
                                             int parameter)
{
    if (map == nullptr)
        return 0;
    int removed = 0;
    for (int row = 0; row < CONTROLLER_MAP_ROWS; ++row)
        for (int slot = 0; slot < CONTROLLER_MAP_SLOTS; ++slot)
        {
            // Points at whichever pointer leads to the current entry, the list head or a next
            // field, so the first entry needs no special case. After a removal it stays put,
            // because it already leads to the following entry.
            controller_assignment **link = &map->assignments[row * CONTROLLER_MAP_SLOTS + slot];
            while (*link != nullptr)
            {
                controller_assignment *a = *link;
                if (a->module != module || a->parameter != parameter)
                {
                    link = &a->next;
                    continue;
                }
                *link = a->next;
                // The entry's own next has just been copied into the list, so it is free to join
                // the pool chain.
                a->next = map->free_assignments;
                map->free_assignments = a;
                ++removed;
                // Rows and bus states share their numbering, 0 to 15 for the channels and 16 for
                // omni, so the row is passed unchanged.
                if (bus != nullptr)
                    midi_bus_unsubscribe(bus, row);
            }
        }
    return removed;
}

int controller_map_has_assignment(const controller_map *map, const t_module *module, int parameter)
{
    int found = 0;
    // The cast drops const only to share the walk; this edit writes nothing to the map. The walk
    // does not stop at the first match.
    controller_map_each((controller_map *)map, module, parameter,
                        [&found](controller_assignment *) { found = 1; });
    return found;
}

controller_assignment *controller_map_first_assignment(const controller_map *map, int channel,
                                                       int slot)
{
    controller_assignment **list = controller_map_list(map, channel, slot);
    return list != nullptr ? *list : nullptr;
}

float controller_assignment_value(const controller_assignment *a, int v)
{
    if (a == nullptr)
        return 0.0f;
    const float value = (float)v * a->scale + a->offset;
    // With scale -1 and offset 127, v = 27 gives 100 and then 99.7.
    return a->scale < 0.0f ? value - 0.3f : value;
}

int controller_assignment_parameter(const controller_assignment *a)
{
    return a != nullptr ? a->parameter : 0;
}

t_module *controller_assignment_module(const controller_assignment *a)
{
    return a != nullptr ? a->module : nullptr;
}

controller_assignment *controller_assignment_next(const controller_assignment *a)
{
    return a != nullptr ? a->next : nullptr;
}
