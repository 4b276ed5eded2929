// The effect controller in a wired graph: the send and return copies, a chain of modules handed
// over with multi_pointer and run once per block at the controller's place.
#include "modular/EffectController.h"
#include "modular/wires.h"
#include "modules/adapters/standard_module_adapter.h"
#include "tests/modular/module_rig.h"

#include <gtest/gtest.h>

namespace
{
// A gain of 2 that counts its blocks.
typedef struct t_doubler
{
    t_module module;
    int blocks;
} t_doubler;

t_module *doubler_new()
{
    auto *x = (t_doubler *)calloc(1, sizeof(t_doubler));
    module_init(&x->module, 1, 1);
    module_set_names(&x->module, "doubler", "d");
    x->module.process = [](t_module *m, int n)
    {
        ++((t_doubler *)m)->blocks;
        for (int i = 0; i < n; ++i)
            module_output(m, 1)[i] = 2.0f * module_input(m, 1)[i];
    };
    return &x->module;
}

// source (4 outputs) -> controller -> sink (4 inputs)
struct ControllerRig
{
    ModuleRig rig;
    t_module *source = rig.probe("source", 0, 4);
    t_module *record = rig.add(create_standard_module<EffectController>("44100 1024 fx"));
    t_module *sink = rig.probe("sink", 4, 0);
    EffectController *x = standard_module_adapter::object<EffectController>(record);

    // Without the source's return, input 3 is left for an insert chain.
    explicit ControllerRig(bool sourceReturn = true)
    {
        for (int i = 1; i <= 4; ++i)
        {
            if (i != 3 || sourceReturn)
                module_connect(source, i, record, i);
            module_connect(record, i, sink, i);
        }
    }
    void feed(int n)
    {
        for (int port = 1; port <= 4; ++port)
            for (int i = 0; i < n; ++i)
                module_output(source, port)[i] = (float)(10 * port + i);
    }
    float out(int port, int i) const { return module_input(sink, port)[i]; }
};
} // namespace

TEST(EffectController, WithAnEmptyListSendsAndReturnsTheInputs)
{
    ControllerRig r;
    r.rig.assign();
    EXPECT_STREQ(r.record->type_name, "multi_module_proxy");
    EXPECT_EQ(r.record->params->count, 0);
    r.feed(16);
    r.record->process(r.record, 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(r.out(3, i), (float)(10 + i)) << i;
        EXPECT_EQ(r.out(4, i), (float)(20 + i)) << i;
        EXPECT_EQ(r.out(1, i), (float)(30 + i)) << i;
        EXPECT_EQ(r.out(2, i), (float)(40 + i)) << i;
    }
}

TEST(EffectController, RunsTheHandedOverModulesInsideItsLoop)
{
    ControllerRig r(false);
    // send left -> doubler -> doubler -> return left: the chain reads output 3, feeds input 3.
    t_module *first = r.rig.add(doubler_new());
    t_module *second = r.rig.add(doubler_new());
    ASSERT_EQ(module_connect(r.record, 3, first, 1), 1);
    ASSERT_EQ(module_connect(first, 1, second, 1), 1);
    ASSERT_EQ(module_connect(second, 1, r.record, 3), 1);
    r.rig.assign();
    EXPECT_EQ(r.record->accepts_message(r.record, SETUP_MULTI_POINTER), 1);
    for (int kind : {SETUP_POINTER, SETUP_CPU_TIME_SAVER})
        EXPECT_EQ(r.record->accepts_message(r.record, kind), 0) << kind;

    t_module_pointer_list *list = setup_module_list_new(2);
    list->modules[0] = first;
    list->modules[1] = second;
    EXPECT_EQ(setup_send_multi_pointer(r.record, list), 1); // the controller frees the list
    EXPECT_EQ(first->active, 0);
    EXPECT_EQ(second->active, 0);
    EXPECT_EQ(r.x->getModules(), (std::vector<t_module *>{first, second}));

    r.feed(8);
    r.record->process(r.record, 8);
    EXPECT_EQ(((t_doubler *)first)->blocks, 1);
    EXPECT_EQ(((t_doubler *)second)->blocks, 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r.out(1, i), 4.0f * (float)(10 + i)) << i; // returned within the same block

    // A new list replaces the old one; an empty message empties it.
    EXPECT_EQ(setup_send_multi_pointer(r.record, setup_module_list_new(0)), 1);
    EXPECT_TRUE(r.x->getModules().empty());
    EXPECT_EQ(setup_send_multi_pointer(r.record, nullptr), 1);
    EXPECT_EQ(r.record->handle_message(r.record, SETUP_POINTER, first), 0);
}
