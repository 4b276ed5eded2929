/*
 * Tests the two halves of the controller map: a table that routes messages by module index, and
 * lists of assignments that tie a controller slot on a channel to a module's parameter. Every test
 * builds its own map through Map and fills it with probe modules, some of which write what they
 * receive to a ProbeLog. The tests free their modules by hand, so the map is destroyed after the
 * modules it refers to are gone. The removal test adds a MIDI bus, since removing assignments also
 * gives back bus subscriptions.
 */
#include "modular/controller_map.h"
#include "modular/midi_bus.h"
#include "tests/modular/probe_module.h"

#include <gtest/gtest.h>

namespace
{
// Ties a map to the test's scope, so it is freed even when an ASSERT returns from the test early.
struct Map
{
    controller_map *map = controller_map_new();
    ~Map() { controller_map_free(map); }
};
} // namespace

TEST(ControllerMap, IndexCoversZeroTo4095)
{
    Map m;
    t_module *a = probe_new("a");
    controller_map_set_module(m.map, a, 4095);
    controller_map_set_module(m.map, a, 4096);
    controller_map_set_module(m.map, a, -1);
    EXPECT_EQ(controller_map_get_module(m.map, 4095), a);
    EXPECT_EQ(controller_map_get_module(m.map, 4096), nullptr);
    // Slot 0 must stay empty: 4096 wrapped to twelve bits would land there.
    EXPECT_EQ(controller_map_get_module(m.map, 0), nullptr);
    EXPECT_EQ(controller_map_get_module(nullptr, 1), nullptr);
    // Ids count up from 1 with each call, even though index 4095 is already in use.
    EXPECT_EQ(controller_map_next_id(m.map), 1);
    EXPECT_EQ(controller_map_next_id(m.map), 2);
    module_free(a);
}

TEST(ControllerMap, MessagesReachTheModuleAndAllItsVoices)
{
    Map m;
    ProbeLog log;
    t_module *root = probe_new("root");
    t_module *master = probe_new("M", &log);
    t_module *voice = probe_new("V", &log);
    for (t_module *x : {master, voice})
    {
        probe_log_messages(x);
        module_append_child(root, x);
    }
    module_enslave(master, voice);
    // Just the master gets an index; the voice hears the message through module_enslave, and logs
    // it before its master does.
    controller_map_set_module(m.map, master, 600);
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = 3;
    message.module = 600;
    controller_map_send(m.map, &message);
    EXPECT_EQ(log, (ProbeLog{"set 3 V", "set 3 M"}));
    log.clear();
    // 601 is a valid but empty index, while the others lie outside the table. Each message must
    // vanish without a log entry.
    for (int index : {601, -5, 4096, 100000})
    {
        message.module = index;
        controller_map_send(m.map, &message);
    }
    EXPECT_TRUE(log.empty());
    module_free(root);
}

TEST(ControllerMap, AssignmentValuesAndRanges)
{
    Map m;
    t_module *a = probe_new("a");
    // The module is not entered in the table here. The assignment takes its module_index from this
    // field, so it must be set before the add.
    a->index = 600;
    controller_map_add_assignment(m.map, a, 5, 1, 7, 0.0f, 1.0f);
    controller_assignment *full = controller_map_first_assignment(m.map, 1, 7);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->module_index, 600);
    // A range of 0 to 1 gives scale 1 and offset 0, so controller values pass through unchanged.
    EXPECT_EQ(controller_assignment_value(full, 0), 0.0f);
    EXPECT_EQ(controller_assignment_value(full, 127), 127.0f);

    // Reversed: scale -1, offset 127, less 0.3 for the negative scale.
    controller_map_add_assignment(m.map, a, 6, 2, 7, 1.0f, 0.0f);
    controller_assignment *reversed = controller_map_first_assignment(m.map, 2, 7);
    EXPECT_FLOAT_EQ(controller_assignment_value(reversed, 0), 126.7f);
    // The result is not clamped to 0..127: 127 * -1 + 126.7 = -0.3.
    EXPECT_FLOAT_EQ(controller_assignment_value(reversed, 127), -0.3f);

    // Editing the range: the minimum brings its 0.4, the maximum takes it out again.
    controller_map_set_assignment_minimum(m.map, a, 5, 0.5f);
    // A minimum of 0.5 puts the offset at 0.5 * 127 + 0.4 = 63.9 and leaves 1 - 0.5 for the scale.
    EXPECT_FLOAT_EQ(full->scale, 0.5f);
    EXPECT_FLOAT_EQ(full->offset, 63.9f);
    controller_map_set_assignment_maximum(m.map, a, 5, 0.9f);
    // The maximum is raised by one percent, 0.9 * 1.01 = 0.909. The minimum is then recovered from
    // the offset without its 0.4, 63.5 / 127 = 0.5, which leaves a scale of about 0.409.
    EXPECT_FLOAT_EQ(full->scale, 0.909f - 63.5f * 0.007874016f);
    controller_map_set_assignment_minimum(m.map, a, 5, -3.0f); // clamped to 0
    EXPECT_FLOAT_EQ(full->offset, 0.4f);
    controller_map_set_assignment_maximum(m.map, a, 5, 2.0f); // 1.01 x clamped to 1
    // The clamp follows the 1.01 factor; the other way round, the scale would be 1.01.
    EXPECT_FLOAT_EQ(full->scale, 1.0f);
    EXPECT_FLOAT_EQ(reversed->scale, -1.0f); // another parameter: untouched

    EXPECT_EQ(controller_assignment_value(nullptr, 64), 0.0f);
    EXPECT_EQ(controller_assignment_parameter(full), 5);
    EXPECT_EQ(controller_assignment_module(full), a);
    // The reversed assignment sits on channel 2, so it is not linked behind this one.
    EXPECT_EQ(controller_assignment_next(full), nullptr);
    EXPECT_EQ(controller_assignment_parameter(nullptr), 0);
    EXPECT_EQ(controller_assignment_module(nullptr), nullptr);
    module_free(a);
}

TEST(ControllerMap, AssignmentsApplyNewestFirstAndOutOfRangeRequestsAreIgnored)
{
    Map m;
    t_module *a = probe_new("a");
    // Channel 17 and slot 129 are the highest accepted values.
    controller_map_add_assignment(m.map, a, 1, 17, 129, 0.0f, 1.0f);
    controller_map_add_assignment(m.map, a, 2, 17, 129, 0.0f, 1.0f);
    controller_assignment *first = controller_map_first_assignment(m.map, 17, 129);
    EXPECT_EQ(controller_assignment_parameter(first), 2);
    EXPECT_EQ(controller_assignment_parameter(controller_assignment_next(first)), 1);

    controller_map_add_assignment(m.map, nullptr, 3, 1, 1, 0.0f, 1.0f);
    // The first four pairs each step just past one limit. The last is wrong on both counts, yet -4
    // * 130 + 1000 = 480 would pass a check made on a combined index alone.
    struct
    {
        int channel, slot;
    } outside[] = {{0, 1}, {18, 1}, {1, -1}, {1, 130}, {-4, 1000}};
    for (auto c : outside)
    {
        controller_map_add_assignment(m.map, a, 4, c.channel, c.slot, 0.0f, 1.0f);
        EXPECT_EQ(controller_map_first_assignment(m.map, c.channel, c.slot), nullptr);
    }
    // This lookup takes no channel or slot, so it would also find an assignment stored under the
    // wrong pair.
    EXPECT_EQ(controller_map_has_assignment(m.map, a, 4), 0);
    EXPECT_EQ(controller_map_first_assignment(m.map, 1, 1), nullptr);
    EXPECT_EQ(controller_map_first_assignment(nullptr, 1, 1), nullptr);
    module_free(a);
}

TEST(ControllerMap, RemovalUnsubscribesTheRowOncePerAssignment)
{
    Map m;
    t_midi_bus *bus = midi_bus_new();
    t_module *a = probe_new("a");
    t_module *b = probe_new("b");
    // Adding an assignment does not subscribe, so the test takes one reference for each of the
    // three it adds. Map channel 3 is bus row 2, as the map counts channels from 1.
    for (int k = 0; k < 3; ++k)
        midi_bus_subscribe(bus, 2);
    controller_map_add_assignment(m.map, a, 9, 3, 1, 0.0f, 1.0f);
    controller_map_add_assignment(m.map, a, 9, 3, 74, 0.0f, 1.0f);
    controller_map_add_assignment(m.map, b, 9, 3, 74, 0.0f, 1.0f);
    EXPECT_EQ(controller_map_has_assignment(m.map, a, 9), 1);
    EXPECT_EQ(bus->references[2], 3);
    EXPECT_EQ(controller_map_remove_module_assignments(bus, m.map, a, 9), 2);
    // Two assignments of module a were removed, so 3 - 2 = 1 reference is left for b.
    EXPECT_EQ(bus->references[2], 1);
    EXPECT_EQ(controller_map_has_assignment(m.map, a, 9), 0);
    EXPECT_EQ(controller_map_has_assignment(m.map, b, 9), 1);
    EXPECT_EQ(controller_assignment_module(controller_map_first_assignment(m.map, 3, 74)), b);
    // Without a bus the assignment is still removed and counted; just the unsubscribing is
    // skipped.
    EXPECT_EQ(controller_map_remove_module_assignments(nullptr, m.map, b, 9), 1);
    EXPECT_EQ(controller_map_remove_module_assignments(bus, nullptr, b, 9), 0);
    midi_bus_free(bus);
    module_free(a);
    module_free(b);
}

TEST(ControllerMap, AssignmentsComeFromTheReservedPoolAndReturnToIt)
{
    Map m;
    t_module *a = probe_new("a");
    // The modulo terms keep channels within 1..17 and slots within 0..129, so a full pool is the
    // one reason for a drop. Each k is its own parameter id, which shows which adds got in.
    for (int k = 0; k < CONTROLLER_MAP_POOL + 5; ++k)
        controller_map_add_assignment(m.map, a, k, 1 + k % 17, k % 130, 0.0f, 1.0f);
    EXPECT_EQ(m.map->dropped_assignments, 5);
    EXPECT_EQ(controller_map_has_assignment(m.map, a, CONTROLLER_MAP_POOL - 1), 1);
    EXPECT_EQ(controller_map_has_assignment(m.map, a, CONTROLLER_MAP_POOL), 0);
    // A removed assignment makes room for the next one.
    EXPECT_EQ(controller_map_remove_module_assignments(nullptr, m.map, a, 7), 1);
    controller_map_add_assignment(m.map, a, 5000, 2, 3, 0.0f, 1.0f);
    EXPECT_EQ(controller_map_has_assignment(m.map, a, 5000), 1);
    // The count is a running total: freeing an entry does not lower it.
    EXPECT_EQ(m.map->dropped_assignments, 5);
    module_free(a);
}
