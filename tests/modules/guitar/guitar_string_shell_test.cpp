// What the three string types share and where they part: names, ports and registration, the
// state-text lines and report lists, the query's inversions and fractions, the electric type's
// message mapping, and state that survives a save and a load into a fresh module.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_record.h"
#include "parameters/Parameter.h"
#include "tests/modules/effects/qel_effects_rig.h"
#include "tests/modules/guitar/guitar_string_rig.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef t_module *(*creator)(const char *);

// The lookup gives nullptr for an id the type does not register, and this reads straight through
// it, so pass only ids the module has.
float value(ModuleBench &b, int id)
{
    return module_find_parameter(b.m, id)->parameter->getValue();
}

// Walks the module's linked parameter list from its first node, so positions in the result are
// registration order. The index checks below rely on that.
std::vector<int> registered_ids(t_module *m)
{
    std::vector<int> ids;
    for (t_param_node *node = m->params->first; node != nullptr; node = node->next)
        ids.push_back(node->parameter->getIndex());
    return ids;
}
} // namespace

// Pins what must stay put when a parameter is added to one type: the counts, the ids at fixed
// positions, and the ids a type must not have.
TEST(GuitarStringShell, TypesNamePortsAndRegisterInTheirOrder)
{
    ModuleBench ht3(create_guitar_string_ht3("44100 1024 -5 str1"));
    ModuleBench electric(create_electric_guitar_string("44100 1024 -5 str2"));
    ASSERT_NE(ht3.m, nullptr);
    ASSERT_NE(electric.m, nullptr);

    // The HT-3 record reads "guitar_string", so its block is headed by that name.
    EXPECT_STREQ(ht3.m->type_name, "guitar_string");
    EXPECT_STREQ(ht3.m->name, "str1");
    EXPECT_EQ(ht3.m->num_inputs, 7);
    EXPECT_EQ(ht3.m->num_outputs, 2);
    EXPECT_STREQ(electric.m->type_name, "electric_guitar_string");
    EXPECT_EQ(electric.m->num_inputs, 8);
    EXPECT_EQ(electric.m->num_outputs, 2);
    for (ModuleBench *b : {&ht3, &electric})
    {
        EXPECT_EQ(value(*b, GS_SEMITONE_OFFSET), -5.0f);
        EXPECT_EQ(b->m->params->last->flags, 1);
        const t_guitar_string *x = (const t_guitar_string *)b->m;
        // At the starting balance the first gain is the square root of 2 and the second is 0. A
        // balance of 1 swaps them, as the electric message test shows.
        EXPECT_FLOAT_EQ(x->gains[0].current, 1.4142135f);
        EXPECT_EQ(x->gains[1].current, 0.0f);
    }
    std::ostringstream block;
    module_set_saved(ht3.m, 1);
    module_write_state_top(ht3.m, &block);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // type name, a space, then the instance name.
    EXPECT_EQ(block.str().rfind("guitar_string str1", 0), 0u) << block.str();

    const std::vector<int> ht3_ids = registered_ids(ht3.m);
    EXPECT_EQ(ht3_ids.size(), 42u);
    EXPECT_EQ(ht3_ids.front(), GS_BODY_ATTENUATION_DB);
    // Counted from the end: of 42 ids this is index 39, the balance is index 40, and one more
    // parameter follows them.
    EXPECT_EQ(ht3_ids[ht3_ids.size() - 3], GS_PM_FREQUENCY);
    EXPECT_EQ(ht3_ids[ht3_ids.size() - 2], GS_DRY_WET_BALANCE);
    EXPECT_EQ(module_find_parameter(ht3.m, GS_VARIABLE_INHARMONICITY_ON), nullptr);
    EXPECT_EQ(module_find_parameter(ht3.m, GS_BODY_ON), nullptr);

    const std::vector<int> electric_ids = registered_ids(electric.m);
    EXPECT_EQ(electric_ids.size(), 40u);
    EXPECT_EQ(electric_ids.front(), GS_GAMMA_OFFSET);
    EXPECT_EQ(electric_ids[24], GS_PLECTRUM_SPEED_MOD);
    EXPECT_EQ(electric_ids[38], GS_PM_FREQUENCY_MOD);
    EXPECT_EQ(module_find_parameter(electric.m, GS_DRY_WET_BALANCE), nullptr);
    EXPECT_EQ(module_find_parameter(electric.m, GS_BODY_Q), nullptr);
    EXPECT_FLOAT_EQ(value(electric, GS_GAMMA_S1), 10000.0f);
    EXPECT_FLOAT_EQ(value(electric, GS_PLECTRUM_SOFT_HARD_OFFSET), 0.0f);
    // The offset is bipolar: its zero sits at MIDI 64, not at MIDI 0.
    EXPECT_EQ(
        module_find_parameter(electric.m, GS_PLECTRUM_SOFT_HARD_OFFSET)->parameter->getMidiValue(),
        64);
}

// Whole lines are compared, padding included, so a change in column width fails here even when the
// values are right.
TEST(GuitarStringShell, ElectricStateTextLines)
{
    ModuleBench b(create_electric_guitar_string("44100 1024 0 s"));
    const std::string text = saved_state(b.m);
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines[0], " Gamma_offset                0");
    EXPECT_EQ(line_of(text, "Gamma_s1"), " Gamma_s1                    10000");
    EXPECT_EQ(line_of(text, "Gamma_s1_real"), " Gamma_s1_real               10000");
    EXPECT_EQ(line_of(text, "plectrum_damping_mod_real"), lines[42]);
    // The padding is not uniform. The value starts after 27 characters on this line and the next
    // and after 28 on the last line, against 29 for Gamma_offset.
    EXPECT_EQ(lines[43], " plectrum_speed_mod        0");
    EXPECT_EQ(lines[44], " plectrum_speed_mod_real   0");
    EXPECT_EQ(lines.back(), " pm_frequency_mod           0");
    for (const char *absent : {"body_Q", "body_size", "dry_wet_balance", "body_attenuation_dB"})
        EXPECT_EQ(line_of(text, absent), "") << absent;

    // The electric type has no body: a body_Q line is ignored, its own lines load.
    load_lines(b.m, "body_Q 20\nplectrum_speed_mod 2\npm_frequency_mod -0.5");
    EXPECT_EQ(value(b, GS_PLECTRUM_SPEED_MOD), 2.0f);
    EXPECT_EQ(value(b, GS_PM_FREQUENCY_MOD), -0.5f);
    EXPECT_EQ(line_of(saved_state(b.m), "body_Q"), "");
}

TEST(GuitarStringShell, LoadsReportTheirListsWhenSaved)
{
    // One row per type: how many messages a load sends, the position of id 69 among them, and the
    // value sent with the closing id 19.
    const struct
    {
        creator create;
        size_t reports;
        size_t id69_at;
        float last; // id 19: dry_wet_balance at MIDI 127, or no parameter in the electric type
    } cases[] = {{create_guitar_string_ht3, 42, 38, 127.0f},
                 {create_electric_guitar_string, 40, 35, 0.0f}};
    for (const auto &c : cases)
    {
        ModuleBench b(c.create("44100 1024 0 s"));
        RecordingListener listener;
        // Setting only the pointer leaves the load silent. The same text loaded after
        // attach_listener sends the whole list, so a listener alone is not enough to get reports.
        b.m->listener = &listener;
        load_lines(b.m, "Z_mute 2");
        EXPECT_TRUE(listener.messages.empty());
        attach_listener(b.m, &listener);
        // Z_mute already holds 2 from the load above, yet the full list is sent: reports do not
        // depend on a value having changed.
        load_lines(b.m, "Z_mute 2");
        ASSERT_EQ(listener.messages.size(), c.reports);
        EXPECT_EQ(listener.ids()[c.id69_at], 69);
        EXPECT_EQ(listener.messages[c.id69_at].value.f, 0.0f);
        EXPECT_EQ(listener.ids().back(), 19);
        EXPECT_EQ(listener.messages.back().value.f, c.last);
    }
}

TEST(GuitarStringShell, QueriesInvertOnlyForTheAcousticTypes)
{
    // With Gamma_s1 at MIDI 30 the acoustic type answers 127 - 30 = 97, and at 30.6 it answers 96,
    // the whole part of 96.4. The electric type hands back 30 and 30.6 as they are. The kind sits
    // in a float field, which holds such small integers exactly.
    const struct
    {
        creator create;
        float at_30, at_30_6, semitone_kind, semitone_value;
    } cases[] = {
        {create_guitar_string_ht3, 97.0f, 96.0f, MESSAGE_MIDI_FLOAT, 55.0f},
        {create_electric_guitar_string, 30.0f, 30.6f, MESSAGE_VALUE, -5.0f},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(c.create("44100 1024 -5 s"));
        Parameter *gamma = module_find_parameter(b.m, GS_GAMMA_S1)->parameter;
        gamma->setMidiValueFloat(30.0f);
        EXPECT_FLOAT_EQ(b.get(GS_GAMMA_S1).second.value.f, c.at_30);
        gamma->setMidiValueFloat(30.6f);
        EXPECT_FLOAT_EQ(b.get(GS_GAMMA_S1).second.value.f, c.at_30_6);
        EXPECT_EQ(b.get(GS_PLECTRUM_TYPE).second.value.f, 0.0f);
        module_find_parameter(b.m, GS_PLECTRUM_TYPE)->parameter->setValue(3.0f);
        // The query answers one less than the stored type, so 3 reads as 2. This mirrors the MIDI
        // messages, where 0 stores type 1.
        EXPECT_EQ(b.get(GS_PLECTRUM_TYPE).second.value.f, 2.0f);
        t_message request{};
        request.kind = MESSAGE_MIDI_FLOAT;
        // The request starts with a value that neither type should answer, so a handler that left
        // it untouched would fail the comparison below.
        request.value.f = 55.5f;
        EXPECT_EQ(b.m->get_parameter(b.m, GS_SEMITONE_OFFSET, &request), 0);
        EXPECT_EQ(request.kind, c.semitone_kind);
        EXPECT_EQ(request.value.f, c.semitone_value);
    }
}

TEST(GuitarStringShell, ElectricMessagesMapWithoutInversions)
{
    ModuleBench b(create_electric_guitar_string("44100 1024 0 s"));
    const t_guitar_string *x = (const t_guitar_string *)b.m;
    // Rows run in order on one module and lean on each other: the NAN row expects 6 because the
    // row before it stored 6 and NAN is ignored. A plectrum type sent as MIDI 0 stores 1, while
    // sent as a plain value 0 it stores 0.
    const struct
    {
        int id, kind;
        float sent, expected;
    } cases[] = {
        {GS_GAMMA_S1, MESSAGE_MIDI_INT, 127.0f, 20000.0f},
        {GS_DELTA0_S1, MESSAGE_MIDI_INT, 0.0f, 0.05f},
        {GS_PLECTRUM_TYPE, MESSAGE_MIDI_INT, 0.0f, 1.0f},
        {GS_PLECTRUM_TYPE, MESSAGE_VALUE, 0.0f, 0.0f},
        {GS_PLECTRUM_SPEED_MOD, MESSAGE_MIDI_INT, 127.0f, 6.0f},
        {GS_PLECTRUM_SPEED_MOD, MESSAGE_VALUE, NAN, 6.0f},
        {GS_PM_FREQUENCY_MOD, MESSAGE_MIDI_INT, 127.0f, 1.0f},
    };
    for (const auto &c : cases)
    {
        b.set(c.id, c.kind, c.sent);
        // The tolerance scales with the expected value, so a row expecting 0 must match exactly.
        EXPECT_NEAR(value(b, c.id), c.expected, fabsf(c.expected) * 1e-5f) << c.id;
    }

    // A repeated nut_frequency MIDI value leaves even the effective value alone.
    b.set(GS_NUT_FREQUENCY, MESSAGE_MIDI_INT, 70.0f);
    // This points into the module's own record, so the write of -1 below lands in the module and
    // later reads see what a message recomputes.
    float *nut = gs_effective(&((t_guitar_string *)b.m)->parameters, GS_NUT_FREQUENCY);
    EXPECT_FLOAT_EQ(*nut, value(b, GS_NUT_FREQUENCY));
    *nut = -1.0f;
    // The -1 is a marker that any recomputation would overwrite. It survives the repeated value
    // and goes only when the offset message arrives, even though that offset is set to 0.
    b.set(GS_NUT_FREQUENCY, MESSAGE_MIDI_INT, 70.0f);
    EXPECT_EQ(*nut, -1.0f);
    b.set(GS_NUT_FREQUENCY_OFFSET, MESSAGE_VALUE, 0.0f);
    EXPECT_FLOAT_EQ(*nut, value(b, GS_NUT_FREQUENCY));

    b.set(GS_BALANCE_S1_S2, MESSAGE_VALUE, 1.0f);
    // No block has been processed since the message, so the ramp still has all its 500 samples to
    // go.
    EXPECT_EQ(x->gains[0].remaining, 500);
    EXPECT_FLOAT_EQ(x->gains[1].target, 1.4142135f);

    RecordingListener listener;
    attach_listener(b.m, &listener);
    b.set(GS_VELOCITY_MOD_OFFSET, MESSAGE_VALUE, 20.0f);
    // Taken before the command, because folding moves the offset's share into the stored value and
    // sets the offset to 0. Saved text shows this parameter at 0 by default, so a value above 0
    // comes from the offset alone.
    const float speed_mod =
        *gs_effective(&((t_guitar_string *)b.m)->parameters, GS_PLECTRUM_SPEED_MOD);
    EXPECT_GT(speed_mod, 0.0f);
    b.set(91, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(listener.ids(), (std::vector<int>{45, 44, 48, 68, 4}));
    EXPECT_FLOAT_EQ(value(b, GS_PLECTRUM_SPEED_MOD), speed_mod);
    EXPECT_EQ(value(b, GS_VELOCITY_MOD_OFFSET), 0.0f);
    listener.messages.clear();
    b.set(90, MESSAGE_VALUE, 0.0f);
    // The velocity offset was already folded by command 91, yet its five ids lead this list again.
    // The order is part of the check, and 48 is an id that guitar_string does not report for the
    // same command.
    EXPECT_EQ(listener.ids(), (std::vector<int>{45, 44, 48, 68, 4,  41, 34, 47, 36, 46, 37, 6, 9,
                                                1,  7,  10, 2,  50, 3,  66, 64, 57, 55, 72, 70}));
}

TEST(GuitarStringShell, StateRoundTripsIntoAFreshModuleForEveryType)
{
    for (creator create :
         {create_guitar_string, create_guitar_string_ht3, create_electric_guitar_string})
    {
        ModuleBench a(create("44100 1024 0 s"));
        a.set(GS_GAMMA_OFFSET, MESSAGE_VALUE, 7.0f);
        a.set(GS_Z_MUTE, MESSAGE_VALUE, 3.0f);
        a.set(GS_PLECTRUM_TYPE, MESSAGE_VALUE, 2.0f);
        a.set(GS_PLECTRUM_POSITION_OFFSET, MESSAGE_VALUE, -20.0f);
        const std::string text = saved_state(a.m);
        // The offset of 7 must make the effective value differ from the stored one. Position 29 is
        // where the value starts; if a line were missing, substr would throw on the empty string.
        EXPECT_NE(line_of(text, "Gamma_s1_real").substr(29), line_of(text, "Gamma_s1").substr(29))
            << a.m->type_name;
        ModuleBench b(create("44100 1024 0 t"));
        load_lines(b.m, text);
        // The modules are named s and t, so equal texts also show that the instance name is not
        // part of this state. The _real lines match only if loading rebuilds the effective values
        // from the stored values and offsets.
        EXPECT_EQ(saved_state(b.m), text) << a.m->type_name;
        EXPECT_EQ(value(b, GS_Z_MUTE), 3.0f);
    }
}
