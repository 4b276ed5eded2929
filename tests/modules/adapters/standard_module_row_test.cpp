/*
 * Registers a table of toy rows in a fresh repository and checks which types appear, with which
 * port names and creators. Two rows reuse a type name that is already present, so the test shows
 * that the first holder of a name wins and that skipped rows are not counted. It ends by building
 * a module through the registered type instead of the template.
 */
#include "modular/CTypeRepository.h"
#include "modular/module.h"
#include "modules/adapters/standard_module_row.h"
#include "tests/modules/adapters/toy_modules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A second class under PlainToy's type name, with other ports.
class SameNameToy : public StandardModule
{
public:
    // The shared name makes this row a duplicate, and the 7 inputs would show up in the port names
    // if it replaced PlainToy.
    static constexpr const char *typeName = "plain_toy";
    static constexpr int inputCount = 7;
    static constexpr int outputCount = 1;
    void process(int) override {}
};

class TakenNameToy : public StandardModule
{
public:
    // The test puts this name in another category first, so its row meets a type that did not come
    // from the table.
    static constexpr const char *typeName = "taken_toy";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    void process(int) override {}
};

// Flattens the port names into one comparable string: each input is followed by a space, then
// comes a bar, then each output with a space before it. Two inputs and three outputs give "In In |
// Out Out Out", and no ports give "|".
std::string port_names(CModuleType *type)
{
    std::string names;
    for (uint32_t i = 0; i < type->inputCount(); ++i)
        names += std::string(type->inputName(i)) + " ";
    names += "|";
    for (uint32_t i = 0; i < type->outputCount(); ++i)
        names += std::string(" ") + type->outputName(i);
    return names;
}
} // namespace

TEST(StandardModuleRows, RegisterCustomTypesWithTheirPortNames)
{
    CTypeRepository repository;
    // Has to exist before the rows are registered. It has no creator, so one appearing later would
    // mean the row had written to it.
    CModuleType *catalogued = repository.getCategory("MIDI")->addModuleType("taken_toy");
    // The row of nulls ends the table. PlainToy must stand before SameNameToy, because the order
    // decides which class keeps the name.
    const t_standard_module_row rows[] = {
        standard_module_row<ArgsToy>(),     standard_module_row<PlainToy>(),
        standard_module_row<SameNameToy>(), standard_module_row<TakenNameToy>(),
        standard_module_row<PortsToy>(),    {nullptr, nullptr, 0, 0},
    };
    // Five rows less the duplicate plain_toy and the catalogued taken_toy leave 3.
    EXPECT_EQ(register_standard_module_rows(&repository, rows), 3);

    CCategory *custom = repository.findCategory("Lua Synth Custom Modules");
    ASSERT_NE(custom, nullptr);
    ASSERT_EQ(custom->moduleTypeCount(), 3u);
    CModuleType *args = repository.findModuleType("args_toy");
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(port_names(args), "In In | Out Out Out");
    EXPECT_STREQ(args->helpText(), "Extra module");
    // Each class has its own instantiation of the creator, so the function address tells which
    // class a type will build.
    EXPECT_EQ(args->creator(), create_standard_module<ArgsToy>);
    // The first class under a name keeps it; a catalogued name is left alone.
    EXPECT_EQ(port_names(repository.findModuleType("plain_toy")), "In | Out");
    EXPECT_EQ(repository.findModuleType("plain_toy")->creator(), create_standard_module<PlainToy>);
    EXPECT_EQ(repository.findModuleType("taken_toy"), catalogued);
    EXPECT_EQ(catalogued->creator(), nullptr);
    // Port counts read from the creation text: no names to give.
    EXPECT_EQ(port_names(repository.findModuleType("ports_toy")), "|");

    // The registered creator builds the class by name.
    t_module *m = repository.findModuleType("plain_toy")->create("44100 1024 byname");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->type_name, "plain_toy");
    EXPECT_STREQ(m->name, "byname");
    // No fixture keeps track of this module, so the test frees it.
    module_free(m);
}
