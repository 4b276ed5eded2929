#include "modular/CTypeRepository.h"
#include "modular/module.h"
#include "plugin/graph/lua_synth_extra_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(LuaSynthExtraTypes, TableHoldsTheRowsInRegistrationOrder)
{
    ASSERT_EQ(lua_synth_extra_type_count, 115);
    std::set<std::string> names;
    for (int i = 0; i < lua_synth_extra_type_count; ++i)
        names.insert(lua_synth_extra_types[i].type_name);
    EXPECT_EQ(names.size(), 114u) << "frelk_string_mixer is listed twice";

    struct Row
    {
        int position;
        const char *name;
        int inputs, outputs;
    };
    const Row rows[] = {{0, "pm_sync_lfo", 0, 0},
                        {5, "harvane_custom_lfo", 3, 1},
                        {20, "frelk_string_mixer", 6, 1},
                        {21, "frelk_string_mixer", 7, 1},
                        {37, "DirectModulationMatrixModule", 0, 0},
                        {80, "kestrovin_2_velocity_adapter", 1, 1},
                        {84, "midi_polyphony_manager", 1, 128},
                        {108, "mono_time_saver", 4, 0},
                        {111, "multi_module_proxy", 4, 4},
                        {113, "nks_recorder", 2, 0},
                        {114, "frelk_2_string_mixer", 7, 1}};
    for (const Row &row : rows)
    {
        const t_extra_module_type &entry = lua_synth_extra_types[row.position];
        EXPECT_STREQ(entry.type_name, row.name) << row.position;
        EXPECT_EQ(entry.inputs, row.inputs) << row.name;
        EXPECT_EQ(entry.outputs, row.outputs) << row.name;
    }
}

TEST(LuaSynthExtraTypes, RowsWithCreatorsAreAddedWithTheirPortNamesOthersSkipped)
{
    CTypeRepository repository;
    repository.registerAll();
    const int before = (int)repository.moduleTypeCount();
    const int added = register_lua_synth_extra_types(&repository);
    EXPECT_EQ((int)repository.moduleTypeCount(), before + added);

    std::set<std::string> seen;
    for (int i = 0; i < lua_synth_extra_type_count; ++i)
    {
        const t_extra_module_type &row = lua_synth_extra_types[i];
        const bool first = seen.insert(row.type_name).second;
        CModuleType *type = repository.lookupModuleType(row.type_name);
        const module_creator creator = lua_synth_extra_type_creator(row);
        if (creator == nullptr)
        {
            // Not added; a catalogue entry of that name may be listed without a creator.
            if (first && type != nullptr)
            {
                EXPECT_STRNE(type->owningCategory()->name(), "Lua Synth Custom Modules")
                    << row.type_name << " has no creator yet";
                EXPECT_EQ(type->creator(), nullptr) << row.type_name;
            }
            continue;
        }
        ASSERT_NE(type, nullptr) << row.type_name;
        if (!first)
            continue; // the first row of a name stays
        EXPECT_EQ(type->creator(), creator) << row.type_name;
        if (std::string(type->owningCategory()->name()) != "Lua Synth Custom Modules")
            continue; // a catalogue type keeps its own description
        EXPECT_STREQ(type->helpText(), "Extra module");
        EXPECT_STREQ(type->shortName(), row.type_name);
        ASSERT_EQ((int)type->inputCount(), row.inputs) << row.type_name;
        ASSERT_EQ((int)type->outputCount(), row.outputs) << row.type_name;
        for (int k = 0; k < row.inputs; ++k)
            EXPECT_STREQ(type->inputName(k), "In");
        for (int k = 0; k < row.outputs; ++k)
            EXPECT_STREQ(type->outputName(k), "Out");
    }
    EXPECT_EQ(register_lua_synth_extra_types(&repository), 0) << "a second pass adds nothing";
    EXPECT_EQ(register_lua_synth_extra_types(nullptr), 0);
}

TEST(LuaSynthExtraTypes, ClassBasedRowsComeFromTheAdapters)
{
    CTypeRepository repository;
    register_lua_synth_extra_types(&repository);
    for (const char *name :
         {"mono_time_saver", "multi_module_proxy", "midi_polyphony_manager", "module_reorderer"})
    {
        CModuleType *type = repository.lookupModuleType(name);
        ASSERT_NE(type, nullptr) << name;
        t_module *m = type->create("48000 1024 probe");
        ASSERT_NE(m, nullptr) << name;
        EXPECT_STREQ(m->type_name, name);
        EXPECT_STREQ(m->name, "probe");
        EXPECT_EQ((unsigned)m->num_inputs, type->inputCount()) << name;
        EXPECT_EQ((unsigned)m->num_outputs, type->outputCount()) << name;
        module_free(m);
    }
}
