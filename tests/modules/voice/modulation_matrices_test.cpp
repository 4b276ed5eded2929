// The MIDI modulation matrices over a MIDI event list, pushing into recording targets, and the
// signal gain matrix: routing, clamping, held values, recomputation on changes, destination
// numbers beyond the bound ones, and creation texts that lack their counts.
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/DirectModulationMatrixModule.h"
#include "modules/voice/ParamModulationMatrix.h"
#include "modules/voice/RM6ParamModulationMatrix.h"
#include "parameters/DirectParameter.h"
#include "platform/last_error.h"
#include "tests/modules/control/control_bench.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Modules with one plain parameter, id 1, that record every value pushed into them.
struct Targets
{
    struct Target
    {
        t_module *m = nullptr;
        DirectParameter p;
        std::vector<float> pushed;
    };
    // Held by pointer because each module stores the address of its Target and of the parameter
    // inside it; those must not move when the vector grows.
    std::vector<std::unique_ptr<Target>> all;

    explicit Targets(int count)
    {
        for (int k = 0; k < count; ++k)
        {
            auto t = std::make_unique<Target>();
            // The extra room behind the module holds a pointer back to its Target, which the
            // callback below reads.
            t->m = (t_module *)calloc(1, sizeof(t_module) + sizeof(Target *));
            module_init(t->m, 0, 0);
            t->p.init(1, "value", 0.0f);
            module_add_parameter(t->m, &t->p, 0);
            *(Target **)(t->m + 1) = t.get();
            // The callback captures nothing, so it can be stored as a plain function pointer; it
            // finds its Target through the pointer kept behind the module.
            t->m->parameter_changed = [](t_module *m, int, intptr_t how)
            {
                // Notifications with another value of `how` are left out, so the tests count plain
                // value changes alone.
                if (how == 0)
                {
                    Target *x = *(Target **)(m + 1);
                    x->pushed.push_back(x->p.value);
                }
            };
            all.push_back(std::move(t));
        }
    }
    ~Targets()
    {
        // The modules go first, while the parameters they point to still exist; the Targets
        // themselves are destroyed after this body.
        for (auto &t : all)
            module_free(t->m);
    }
    // Counts from 1, to match the matrix's destination numbers.
    std::vector<float> &pushed(int k) { return all[(size_t)k - 1]->pushed; }
    void bind(t_module *matrix, double scale = 1.0)
    {
        // Binding order sets the numbering: the first module bound is destination 1. A failed
        // ASSERT leaves bind but not the calling test.
        for (auto &t : all)
            ASSERT_EQ(setup_send_proxy_modulator(matrix, t->m, 1, scale), 1);
        // Drops whatever binding pushed, so a test starts from empty records.
        for (auto &t : all)
            t->pushed.clear();
    }
};

float reading(t_module *m, int id)
{
    return standard_module_of(m)->parameterById(id)->getValue();
}

typedef ParamModulationMatrix PM;
} // namespace

TEST(ParamModulationMatrix, AControllerPushesItsValueEveryBlock)
{
    // The third number is the count of destination choices, with "none" among them: 2 allows the
    // numbers 0 and 1.
    MidiRig rig(create_standard_module<PM>("44100 1024 2 pm"));
    ASSERT_NE(rig.dut, nullptr);
    RecordingListener listener;
    attach_listener(rig.dut, &listener);
    Targets targets(1);
    targets.bind(rig.dut);
    rig.set(PM::selectionId(1), 3.0f); // controller 1
    rig.set(PM::destinationId(1, 1), 1.0f);
    rig.set(PM::amountId(1, 1), 1.0f);
    // The settings above have already pushed values; clearing them lets the next check demand
    // exactly one push for one block.
    targets.pushed(1).clear();
    listener.messages.clear();

    // Status 0xB3 is a control change on the fourth MIDI channel, while later events use the
    // first: the selection does not depend on the channel.
    rig.play(1, 0, 0xB3, 1, 64);
    rig.render(64);
    // The factor is 1/127 as a float, so 64 becomes about 0.504.
    EXPECT_EQ(targets.pushed(1), (std::vector<float>{64.0f * 0.007874016f}));
    EXPECT_NEAR(targets.pushed(1)[0], 0.503937f, 1e-6f);
    EXPECT_FLOAT_EQ(reading(rig.dut, PM::valueOutputId(1)), 0.503937f);
    // One block reports four pairs of ids, 16 apart, although a single source has a selection.
    EXPECT_EQ(listener.ids(), (std::vector<int>{36, 52, 37, 53, 38, 54, 39, 55}));
    rig.render(64);
    EXPECT_EQ(targets.pushed(1).size(), 2u) << "again without events";
    EXPECT_EQ(targets.pushed(1)[1], targets.pushed(1)[0]);

    // The last matching event before the block's end wins; 127 gives exactly 1.
    rig.play(1, 1, 0xB0, 1, 127);
    rig.play(1, 2, 0xB0, 1, 10);
    rig.play(1, 3, 0xB0, 1, 127);
    // It carries 127 too, so the held value is still 1 when the next block reads it and the checks
    // after that block stay valid.
    rig.play(1, 64, 0xB0, 1, 127); // read in the next block
    rig.render(64);
    EXPECT_EQ(targets.pushed(1).back(), 1.0f);
    // Knob and master knob on top: the slot is clamped at 1; the combined output leaves the knob
    // out.
    rig.set(PM::knobId(1), 0.5f);
    rig.set(PM::masterKnobId(1), 0.5f);
    // The slot's level would be 1 + 0.5 + 0.5 = 2 before the clamp. This push comes from the knob
    // change itself, the next one from the block.
    EXPECT_EQ(targets.pushed(1).back(), 1.0f);
    rig.render(64);
    EXPECT_EQ(targets.pushed(1).back(), 1.0f);
    // Held value 1 plus master knob 0.5; with the source's own knob it would read 2.
    EXPECT_EQ(reading(rig.dut, PM::combinedOutputId(1)), 1.5f);
}

TEST(ParamModulationMatrix, SlotsOnOneDestinationAddAndChangesRecomputeIt)
{
    MidiRig rig(create_standard_module<PM>("44100 1024 3 pm"));
    Targets targets(2);
    targets.bind(rig.dut);
    rig.set(PM::selectionId(1), 1.0f); // channel pressure
    rig.set(PM::destinationId(1, 1), 2.0f);
    rig.set(PM::amountId(1, 1), 0.75f);
    rig.set(PM::destinationId(2, 3), 2.0f);
    rig.set(PM::amountId(2, 3), 1.0f);
    rig.set(PM::knobId(2), 0.5f); // source 2 holds nothing: its level is its knob
    EXPECT_EQ(targets.pushed(2).back(), 0.5f) << "every change pushes all destinations";
    EXPECT_EQ(targets.pushed(1).back(), 0.0f);
    // Channel pressure has one data byte, so the level is the 127 and the last argument carries
    // nothing.
    rig.play(1, 0, 0xD5, 127, 0);
    rig.render(64);
    // Source 1 gives 1 * 0.75 and source 2 gives 0.5 * 1. Each is within 1 by itself, and their
    // sum may pass it.
    EXPECT_EQ(targets.pushed(2).back(), 1.25f) << "clamped per slot, summed unclamped";

    // A new selection zeroes the held value and its output and pushes everything at once.
    const size_t before = targets.pushed(1).size();
    rig.set(PM::selectionId(1), 5.0f);
    EXPECT_EQ(targets.pushed(1).size(), before + 1);
    // Source 1 now adds 0 * 0.75, which leaves the 0.5 from source 2's knob.
    EXPECT_EQ(targets.pushed(2).back(), 0.5f);
    EXPECT_EQ(reading(rig.dut, PM::valueOutputId(1)), 0.0f);
}

TEST(ParamModulationMatrix, WithoutSelectionsProcessPushesNothingButKnobsStillDo)
{
    MidiRig rig(create_standard_module<PM>("44100 1024 2 pm"));
    Targets targets(1);
    targets.bind(rig.dut);
    rig.set(PM::destinationId(3, 1), 1.0f);
    rig.set(PM::amountId(3, 1), 1.0f);
    rig.set(PM::knobId(3), 0.25f);
    EXPECT_EQ(targets.pushed(1).back(), 0.25f);
    const size_t pushes = targets.pushed(1).size();
    // No source has a selection, so this controller event has no taker and the blocks below must
    // add no pushes.
    rig.play(1, 0, 0xB0, 1, 100);
    for (int b = 0; b < 3; ++b)
        rig.render(64);
    EXPECT_EQ(targets.pushed(1).size(), pushes);
    rig.set(PM::knobId(3), -0.5f);
    // The lower limit of a slot lies below 0: a negative knob gets through.
    EXPECT_EQ(targets.pushed(1).back(), -0.5f);
}

TEST(ParamModulationMatrix, DestinationNumbersBeyondTheBoundOnesAreIgnored)
{
    MidiRig rig(create_standard_module<PM>("44100 1024 9 pm"));
    Targets targets(1);
    targets.bind(rig.dut);
    rig.set(PM::selectionId(1), 1.0f);
    for (int k = 1; k <= 4; ++k)
    {
        // Destinations 4 to 7 are within the range of 0 to 8 that nine choices give, but just one
        // target is bound.
        rig.set(PM::destinationId(1, k), 3.0f + (float)k);
        rig.set(PM::amountId(1, k), 1.0f);
    }
    rig.set(PM::destinationId(1, 4), 1e30f); // held to 8 by its range
    rig.play(1, 0, 0xD0, 127, 0);
    rig.render(64);
    // Target 1 may still be pushed to when settings change, but no slot names it, so each value
    // must be 0.
    for (float v : targets.pushed(1))
        EXPECT_EQ(v, 0.0f);
}

TEST(ParamModulationMatrix, CreationTextNeedsTheChoiceCount)
{
    for (const char *text : {"44100 1024 pm", "44100 1024"})
    {
        // A marker, so that an error left by an earlier creation cannot satisfy the check below.
        last_error_set("none");
        EXPECT_EQ(create_standard_module<PM>(text), nullptr) << text;
        EXPECT_NE(last_error_text().find("can't create param_modulation_matrix"), std::string::npos)
            << text;
    }
    // Below one choice the destinations range 0 to 0.
    ModuleBench t(create_standard_module<PM>("44100 1024 0 pm"));
    ASSERT_NE(t.m, nullptr);
    t.set(PM::destinationId(1, 1), MESSAGE_VALUE, 5.0f);
    EXPECT_EQ(reading(t.m, PM::destinationId(1, 1)), 0.0f);
    EXPECT_EQ(t.m->accepts_message(t.m, SETUP_PROXY_MIXED_MODULATOR), 0);
    EXPECT_EQ(t.m->accepts_message(t.m, SETUP_PROXY_MULTI_MODULATOR), 1);
}

TEST(RM6ParamModulationMatrix, PressureThroughANegativeAmountAndAScale)
{
    typedef RM6ParamModulationMatrix RM;
    MidiRig rig(create_standard_module<RM>("44100 1024 12 m"));
    ASSERT_NE(rig.dut, nullptr);
    rig.set(RM::dest1Id, 20.0f);
    EXPECT_EQ(reading(rig.dut, RM::dest1Id), 11.0f) << "12 choices: 0 to 11";
    RecordingListener listener;
    attach_listener(rig.dut, &listener);
    Targets targets(2);
    targets.bind(rig.dut, 0.5);
    rig.set(RM::source1Id, 1.0f);
    rig.set(RM::dest1Id, 2.0f);
    rig.set(RM::amount1Id, -1.0f);
    listener.messages.clear();
    targets.pushed(1).clear();
    targets.pushed(2).clear();
    rig.play(1, 0, 0xD0, 127, 0);
    rig.render(64);
    rig.render(64);
    // Pressure 127 gives 1, times the amount -1 and the binding scale 0.5. The second block has no
    // event but pushes again, because the held value is not 0.
    EXPECT_EQ(targets.pushed(2), (std::vector<float>{-0.5f, -0.5f}));
    EXPECT_EQ(listener.ids(), (std::vector<int>{18, 19, 18, 19}));
    // A held 0 is pushed once, with its event, and then nothing.
    rig.play(1, 0, 0xD0, 0, 0);
    rig.render(64);
    rig.render(64);
    EXPECT_EQ(targets.pushed(2), (std::vector<float>{-0.5f, -0.5f, 0.0f}));
    // Unlike a settings change, a block leaves destinations that no slot names alone.
    EXPECT_TRUE(targets.pushed(1).empty());
}

TEST(RM6ParamModulationMatrix, SourcesAddUnclampedAndUnroutedInputIsOnlyFollowed)
{
    typedef RM6ParamModulationMatrix RM;
    MidiRig rig(create_standard_module<RM>("44100 1024 4 m"));
    RecordingListener listener;
    attach_listener(rig.dut, &listener);
    Targets targets(1);
    targets.bind(rig.dut);
    rig.set(RM::source1Id, 9.0f);  // controller 7
    rig.set(RM::source2Id, 11.0f); // controller 9
    listener.messages.clear();
    targets.pushed(1).clear(); // the selections pushed every destination
    rig.play(1, 0, 0xB0, 7, 127);
    rig.play(1, 0, 0xB0, 9, 127);
    rig.render(64);
    EXPECT_TRUE(targets.pushed(1).empty());
    EXPECT_TRUE(listener.messages.empty()) << "no destination chosen: nothing reported";
    // The held values follow the controllers even without a route, which is why the routes set
    // below take effect at once, with no new event.
    EXPECT_EQ(reading(rig.dut, RM::value1OutputId), 1.0f);
    EXPECT_EQ(reading(rig.dut, RM::value2OutputId), 1.0f);

    rig.set(RM::dest1Id, 1.0f);
    rig.set(RM::amount1Id, 1.0f);
    rig.set(RM::s2Dest1Id + 2, 1.0f);
    rig.set(RM::s2Amount1Id + 2, 1.0f);
    // Both sources hold 1 at amount 1, and their sum of 2 is not clamped. No block has run since
    // the routes were set.
    EXPECT_EQ(targets.pushed(1).back(), 2.0f);
    rig.render(64);
    EXPECT_EQ(targets.pushed(1).back(), 2.0f);
    rig.set(RM::active2Id, 0.0f);
    // Switching source 2 off takes its share out immediately: 2 - 1 = 1.
    EXPECT_EQ(targets.pushed(1).back(), 1.0f);
}

TEST(DirectModulationMatrixModule, GainsRouteInputsToOutputs)
{
    // The counts are inputs first, then outputs, then the name.
    t_module *m = create_standard_module<DirectModulationMatrixModule>("44100 1024 2 3 m");
    ASSERT_NE(m, nullptr);
    ModuleBench t(m);
    EXPECT_EQ(m->num_inputs, 2);
    EXPECT_EQ(m->num_outputs, 3);
    EXPECT_STREQ(m->name, "m");
    const char *names[] = {"mod_1_to_1", "mod_1_to_2", "mod_1_to_3",
                           "mod_2_to_1", "mod_2_to_2", "mod_2_to_3"};
    // Ids run through the outputs of one input before the next input: (input - 1) * outputs +
    // output - 1, so 2 to 2 is 1 * 3 + 1 = 4.
    for (int id = 0; id < 6; ++id)
        EXPECT_STREQ(standard_module_of(m)->parameterById(id)->getName(), names[id]) << id;
    std::fill(t.in[0].begin(), t.in[0].end(), 2.0f);
    std::fill(t.in[1].begin(), t.in[1].end(), 0.5f);
    t.process(16);
    // The gains start at 0, so inputs that are not silent still give silence.
    for (int o = 0; o < 3; ++o)
        EXPECT_EQ(t.out[(size_t)o][15], 0.0f) << o;
    t.set(1, MESSAGE_VALUE, 0.5f);  // (1, 2)
    t.set(4, MESSAGE_VALUE, -1.0f); // (2, 2)
    t.process(16);
    EXPECT_EQ(t.out[1][15], 0.5f * 2.0f - 0.5f);
    EXPECT_EQ(t.out[0][15], 0.0f);
    EXPECT_EQ(t.out[2][15], 0.0f);
    t.set(0, MESSAGE_VALUE, 3.0f);
    t.process(16);
    // Sample 0 already has the full 3 * 2: a gain change applies without a ramp.
    EXPECT_EQ(t.out[0][0], 6.0f);
}

TEST(DirectModulationMatrixModule, CountsThatAreMissingNegativeOrHugeAreRefused)
{
    for (const char *text : {"44100 1024 m", "44100 1024 2 m", "44100 1024 -1 2 m",
                             "44100 1024 2 -3 m", "44100 1024 129 1 m", "44100 1024 1 100000 m"})
    {
        last_error_set("none");
        EXPECT_EQ(create_standard_module<DirectModulationMatrixModule>(text), nullptr) << text;
        EXPECT_NE(last_error_text().find("can't create DirectModulationMatrixModule"),
                  std::string::npos)
            << text;
    }
    // Zero is a valid count, unlike the negative ones above: the module exists but has no ports
    // and no gains.
    t_module *m = create_standard_module<DirectModulationMatrixModule>("44100 1024 0 0 m");
    ASSERT_NE(m, nullptr);
    ModuleBench t(m);
    t.process(16); // no ports, nothing to do
    EXPECT_EQ(m->num_inputs, 0);
}
