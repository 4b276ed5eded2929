/*
 * Exercises the module tree, the voice lists and the load flags through direct engine calls. Probe
 * modules write their callbacks into a log, which turns call order into a list of strings that can
 * be compared. Larger graphs hang below one root, and freeing that root frees the modules in the
 * tree. A log must outlive the modules that point at it, because freeing a probe still adds a
 * line; where the text matters, the log is cleared between steps so that a comparison sees only
 * the latest calls.
 */
#include "modular/wires.h"
#include "platform/last_error.h"
#include "tests/modular/probe_module.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Reduces records to their instance names, so a failed comparison prints readable text. The order
// is kept because it is what the voice tests check.
std::vector<std::string> names(const std::vector<t_module *> &modules)
{
    std::vector<std::string> out;
    for (t_module *m : modules)
        out.push_back(m->name);
    return out;
}

std::vector<t_module *> slaves_of(const t_module *m)
{
    // Sixteen is the limit of this helper. module_get_slaves fills at most the given number of
    // entries and returns how many it wrote, so the vector is shrunk to that count and a longer
    // list would be cut.
    std::vector<t_module *> out(16);
    out.resize(module_get_slaves(m, out.data(), (unsigned)out.size()));
    return out;
}
} // namespace

TEST(ModuleRecord, InitInstallsDefaults)
{
    // probe_new replaces tick, destroy and parameter_changed after module_init has run, so the
    // defaults of those three callbacks can't be checked through a probe.
    t_module *m = probe_new("m", nullptr, 0, 0);
    EXPECT_EQ(m->num_inputs, 0);
    EXPECT_EQ(m->inputs, nullptr);
    EXPECT_EQ(m->num_outputs, 0);
    EXPECT_EQ(m->outputs, nullptr);
    EXPECT_EQ(m->index, 0);
    EXPECT_EQ(m->version, 1);
    EXPECT_EQ(m->loaded_version, 1);
    EXPECT_EQ(m->saved, 0);
    EXPECT_EQ(m->load_all, 0);
    EXPECT_EQ(m->protect, 1);
    EXPECT_EQ(m->load_mode, 0);
    EXPECT_EQ(m->active, 1);
    EXPECT_EQ(m->signals, nullptr);
    ASSERT_NE(m->params, nullptr);
    EXPECT_EQ(m->params->count, 0);
    EXPECT_EQ(m->process, nullptr);
    EXPECT_EQ(m->process_idle, nullptr);
    EXPECT_EQ(m->set_data, nullptr);
    EXPECT_EQ(m->set_parameter, module_set_parameter_default);
    EXPECT_EQ(m->get_parameter, module_get_parameter_default);
    EXPECT_EQ(m->save_state, module_save_state_default);
    EXPECT_EQ(m->load_state, module_load_state_default);
    // These defaults are called instead of compared by address, so their answers are what is
    // fixed. Setting channel 3 returns 1 while the getter still gives 0: a return of 1 does not
    // mean that the channel was stored.
    EXPECT_EQ(m->set_midi_channel(m, 3), 1);
    EXPECT_EQ(m->get_midi_channel(m), 0);
    EXPECT_EQ(m->accepts_message(m, SETUP_MIDI_IN), 0);
    EXPECT_EQ(m->handle_message(m, SETUP_HOST_SYNC, nullptr), 0);
    std::ostringstream out;
    std::istringstream in("x");
    EXPECT_EQ(m->save_part(m, out, "  ", 10000), 0);
    EXPECT_EQ(m->load_part(m, in, 10000), 0);
    EXPECT_EQ(out.str(), "");
    module_free(m);
}

TEST(ModuleRecord, InitCreatesNumberedFreePortsWithOwnNets)
{
    t_module *m = probe_new("m", nullptr, 2, 3);
    ASSERT_EQ(m->num_inputs, 2);
    ASSERT_EQ(m->num_outputs, 3);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m->inputs[i]->number, i + 1);
        EXPECT_EQ(m->inputs[i]->state, PORT_FREE_INPUT);
        EXPECT_EQ(m->inputs[i]->owner, m);
        // A new input is already a net with one member: its node points back at the port and has
        // no successor.
        EXPECT_EQ(m->inputs[i]->net->port, m->inputs[i]);
        EXPECT_EQ(m->inputs[i]->net->next, nullptr);
    }
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_EQ(m->outputs[j]->number, j + 1);
        EXPECT_EQ(m->outputs[j]->state, PORT_FREE_OUTPUT);
        EXPECT_EQ(m->outputs[j]->slot, nullptr);
        EXPECT_EQ(m->outputs[j]->event, 0);
    }
    // Going from 2 and 3 ports to 1 and 0 shows that a count of zero leaves a null array, not an
    // empty one, so the count has to be checked before indexing.
    module_set_port_counts(m, 1, 0);
    EXPECT_EQ(m->num_inputs, 1);
    EXPECT_EQ(m->num_outputs, 0);
    EXPECT_EQ(m->outputs, nullptr);
    module_set_port_counts(nullptr, 1, 1);
    module_free(m);
}

TEST(ModuleRecord, FreeingTakesLaterSiblingsAndChildrenFirst)
{
    ProbeLog log;
    t_module *root = probe_new("root", &log);
    t_module *a = probe_new("a", &log);
    t_module *b = probe_new("b", &log);
    t_module *c = probe_new("c", &log);
    module_append_child(root, a);
    module_append_child(root, b);
    module_append_child(root, c);
    module_append_child(a, probe_new("a1", &log));
    module_append_child(a, probe_new("a2", &log));
    EXPECT_EQ(root->first_child, a);
    EXPECT_EQ(a->next_sibling, b);
    EXPECT_EQ(c->parent, root);

    // Freeing a first child frees all its later siblings too.
    t_module *other = probe_new("x", &log);
    module_append_child(other, probe_new("y", &log));
    module_append_child(other, probe_new("z", &log));
    module_free(other->first_child);
    // Cleared by hand, so that freeing other below can't walk into the records of y and z that are
    // already gone.
    other->first_child = nullptr;
    EXPECT_EQ(log, (ProbeLog{"destroy z", "destroy y"}));
    module_free(other);
    log.clear();

    module_free(root);
    // The order follows from one rule: later siblings first, then the children, then the module
    // itself. From root this leads to a, whose later siblings give c and b; then a's children give
    // a2 and a1; then come a and finally root.
    EXPECT_EQ(log, (ProbeLog{"destroy c", "destroy b", "destroy a2", "destroy a1", "destroy a",
                             "destroy root"}));
    module_free(nullptr);
    module_append_child(nullptr, nullptr);
}

TEST(ModuleRecord, RootContainerFromCreationText)
{
    // The third and fourth numbers are the input and output counts, here 2 and 1, followed by the
    // type name and the instance name.
    t_module *root = module_new_root_container("44100 1024 2 1 main_synth ls");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->type_name, "main_synth");
    EXPECT_STREQ(root->name, "ls");
    EXPECT_EQ(root->num_inputs, 2);
    EXPECT_EQ(root->num_outputs, 1);
    EXPECT_EQ(root->tick, module_tick_children);
    module_tick_children(root); // no children: nothing to tick, and no endless self-call
    module_free(root);

    // An empty text, a missing instance name and a port count that is not a number each give null,
    // so there is no half-built container to free.
    for (const char *text : {"", "44100 1024 0 0 main_synth", "44100 1024 x 0 main_synth ls"})
        EXPECT_EQ(module_new_root_container(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(module_new_root_container(nullptr), nullptr);

    // Words are cut at 63 characters.
    const std::string longName(100, 'n');
    root = module_new_root_container(("1 2 0 0 t " + longName).c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->name), longName.substr(0, 63));
    module_free(root);
}

TEST(ModuleRecord, ContainerTickReachesOnlyLeaves)
{
    ProbeLog log;
    t_module *root = module_new_root_container("1 2 0 0 main_synth root");
    t_module *k = probe_new("k", &log);
    module_append_child(root, k);
    module_append_child(k, probe_new("k1", &log));
    t_module *k2 = probe_new("k2", &log);
    module_append_child(k, k2);
    module_append_child(k2, probe_new("k2a", &log));
    module_append_child(root, probe_new("leaf", &log));
    root->tick(root);
    // k and k2 are probes with a tick of their own, yet neither is logged: having children is
    // enough for the walk to go past a module to its leaves. The leaves come in child order, depth
    // first.
    EXPECT_EQ(log, (ProbeLog{"tick k1", "tick k2a", "tick leaf"}));
    log.clear();
    module_free(root);
}

TEST(ModuleRecord, VoicesAreListedNewestFirstAndKeepCountingWhenParked)
{
    // The voices are also children of their master, so the one module_free at the end releases
    // them. The voice list only refers to modules; the tree owns them.
    t_module *master = probe_new("m");
    t_module *a = probe_new("A");
    t_module *b = probe_new("B");
    t_module *c = probe_new("C");
    module_append_child(master, a);
    module_append_child(master, b);
    module_append_child(master, c);
    module_enslave(master, a);
    module_enslave(master, b);
    module_enslave(master, c);
    module_enslave(nullptr, a);
    module_enslave(master, nullptr);

    EXPECT_EQ(names(slaves_of(master)), (std::vector<std::string>{"C", "B", "A"}));
    t_module *two[2];
    ASSERT_EQ(module_get_slaves(master, two, 2), 2u);
    // With room for two of three voices the newest two are returned, and the result is the number
    // written, not the length of the list.
    EXPECT_EQ(names({two[0], two[1]}), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(module_get_slaves(master, nullptr, 2), 0u);
    EXPECT_EQ(module_get_slaves(master, two, 0), 0u);
    EXPECT_EQ(a->master, master);
    // The count includes the master itself: three voices and the master give 4, and a module
    // without voices counts as 1.
    EXPECT_EQ(module_voice_count(master), 4u);
    EXPECT_EQ(module_voice_count(nullptr), 0u);
    EXPECT_EQ(module_voice_count(a), 1u);

    // Detaching copies this value into the voices, which is why c ends up with 7. The list is
    // moved aside instead of dropped, so slaves is null while the voice count stays 4.
    master->saved = 7;
    module_detach_slaves(master);
    EXPECT_EQ(master->slaves, nullptr);
    EXPECT_EQ(module_voice_count(master), 4u);
    EXPECT_EQ(a->master, nullptr);
    EXPECT_EQ(c->saved, 7);
    EXPECT_EQ(module_get_slaves(master, two, 2), 0u);
    module_detach_slaves(master); // nothing left to detach: the parked list stays
    EXPECT_EQ(module_voice_count(master), 4u);
    module_free(master);
}

TEST(ModuleRecord, EnslavingPairsChildrenAndDetachingSkipsChildrenWithoutVoices)
{
    // Two voices of a container with two children each; only the first child pair has voices.
    t_module *master = probe_new("m");
    t_module *voice = probe_new("v");
    t_module *m1 = probe_new("m1"), *m2 = probe_new("m2");
    t_module *v1 = probe_new("v1"), *v2 = probe_new("v2");
    module_append_child(master, m1);
    module_append_child(master, m2);
    module_append_child(voice, v1);
    module_append_child(voice, v2);
    // Enslaving a container also pairs its children by position, m1 with v1 and m2 with v2, so
    // both sides need their children before this call.
    module_enslave(master, voice);
    EXPECT_EQ(names(slaves_of(m1)), (std::vector<std::string>{"v1"}));
    EXPECT_EQ(names(slaves_of(m2)), (std::vector<std::string>{"v2"}));
    EXPECT_EQ(v2->master, m2);

    // m2 loses its voice list beforehand, so the detach walk skips it.
    t_module_node *kept = m2->slaves;
    m2->slaves = nullptr;
    // The master keeps 0 here, so a 3 in v1 can only have come from its direct partner m1.
    m1->saved = 3;
    module_detach_slaves(master);
    EXPECT_EQ(v1->master, nullptr);
    EXPECT_EQ(v1->saved, 3);
    EXPECT_EQ(v2->master, m2); // untouched
    EXPECT_EQ(module_voice_count(m1), 2u);
    // Puts the list back where the detach walk could not see it, so m2 holds it again when the
    // tree is freed.
    m2->slaves = kept;

    t_module *root = probe_new("root");
    module_append_child(root, master);
    module_append_child(root, voice);
    module_free(root);
}

TEST(ModuleRecord, BroadcastReachesEveryVoiceOnceMasterLast)
{
    ProbeLog log;
    t_module *root = probe_new("root");
    t_module *m = probe_new("M", &log);
    t_module *v1 = probe_new("V1", &log);
    t_module *v2 = probe_new("V2", &log);
    t_module *w1 = probe_new("W1", &log);
    for (t_module *x : {m, v1, v2, w1})
    {
        probe_log_messages(x);
        module_append_child(root, x);
    }
    module_enslave(m, v1);
    module_enslave(m, v2);
    module_enslave(v1, w1);
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = 4;
    module_broadcast_parameter(m, &message);
    // M's list runs newest first, V2 and then V1. V1 has a voice of its own, which is reached
    // before V1 itself, hence W1 in between, and M closes the walk. The probes own no parameters,
    // so the default callback also meets an id that it can't find.
    EXPECT_EQ(log, (ProbeLog{"set 4 V2", "set 4 W1", "set 4 V1", "set 4 M"}));
    module_broadcast_parameter(nullptr, &message);
    log.clear();
    module_free(root);
}

TEST(ModuleRecord, LoadControlsReachTheSlaveList)
{
    t_module *root = probe_new("root");
    t_module *m = probe_new("m");
    t_module *v = probe_new("v");
    module_append_child(root, m);
    module_append_child(root, v);
    module_enslave(m, v);
    module_clear_protect(m);
    EXPECT_EQ(m->protect, 0);
    EXPECT_EQ(v->protect, 0);
    module_set_protect(m);
    EXPECT_EQ(v->protect, 1);
    module_set_load_all(m, 1);
    EXPECT_EQ(v->load_all, 1);
    // Unlike protect and load_all, saved stays with the module it is set on. Voices receive it
    // only when they are detached.
    module_set_saved(m, 1);
    EXPECT_EQ(m->saved, 1);
    EXPECT_EQ(v->saved, 0);
    module_set_protect(nullptr);
    module_clear_protect(nullptr);
    module_set_load_all(nullptr, 1);
    module_set_saved(nullptr, 1);
    module_free(root);
}
