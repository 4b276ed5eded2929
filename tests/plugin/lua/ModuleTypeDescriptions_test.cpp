/*
 * Builds a small repository of module types in C++, pushes its description as a Lua table and
 * reads that back from a script. Categories are array entries carrying a name, and their types are
 * array entries inside them, so both are counted from 1 in the order they were added.
 */
#include "modular/CTypeRepository.h"
#include "plugin/lua/ModuleTypeDescriptions.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

namespace
{
// Two categories: Default with an oscillator and a bare type, Filters with a low-pass.
void fill(CTypeRepository &repository)
{
    // Asking for "Default" again below yields the same category, so test_bare becomes its second
    // type.
    CModuleType *osc = repository.getCategory("Default")->addModuleType("test_osc");
    osc->setNames("Osc", "Test oscillator", "{\\rtf1 help}");
    osc->addInputName("Pitch");
    osc->addInputName("Sync");
    osc->addOutputName("Out");
    osc->addIntegerParameter("Sampling rate", 44100, 8000, 192000, false);
    osc->addFloatParameter("Detune", 0.0f, -1.5f, 1.5f, true);
    osc->addMessage(3, "Frequency", "in Hz");
    osc->addMessage(12, "Wave", "");
    repository.getCategory("Default")->addModuleType("test_bare");
    repository.getCategory("Filters")->addModuleType("test_lp")->setNames("LP", "Low-pass", "");
}
} // namespace

TEST(ModuleTypeDescriptions, CategoriesAndTypesInRepositoryOrderWithTheirTexts)
{
    CTypeRepository repository;
    fill(repository);
    LuaTestState lua;
    pushModuleTypeDescriptions(lua.get(), &repository);
    // Takes the pushed table off the stack and gives the script a name for it.
    lua_setglobal(lua.get(), "types");
    EXPECT_EQ(lua.eval("#types, types[1].name, #types[1], types[2].name, types[2][1].type"),
              "2,Default,2,Filters,test_lp");
    EXPECT_EQ(lua.eval("types[1][1].name, types[1][1].type, types[1][1].help"),
              "Osc,test_osc,{\\rtf1 help}");
    EXPECT_EQ(lua.eval("table.concat(types[1][1].inputs, '|'), table.concat(types[1][1].outputs)"),
              "Pitch|Sync,Out");
    EXPECT_EQ(lua.eval("table.concat(types[1][1].init, '|')"),
              "Sampling rate (0.000000 to 0.000000)|Detune (-1.500000 to 1.500000)");
    // These lines come from the messages, as number and name; the help text "in Hz" is left out.
    // The numbers are the messages' own, not positions.
    EXPECT_EQ(lua.eval("table.concat(types[1][1].parameters, '|')"), "3 - Frequency|12 - Wave");
    // A type that was never given names has a nil name, but its lists are empty tables, so a
    // script can take their length without a check.
    EXPECT_EQ(lua.eval("types[1][2].name, types[1][2].type, #types[1][2].inputs, "
                       "#types[1][2].init, #types[1][2].parameters"),
              "nil,test_bare,0,0,0");
}

TEST(ModuleTypeDescriptions, NoRepositoryGivesAnEmptyTable)
{
    LuaTestState lua;
    const int top = lua_gettop(lua.get());
    pushModuleTypeDescriptions(lua.get(), nullptr);
    // Exactly one value is pushed even without a repository, so callers can rely on the stack
    // height.
    ASSERT_EQ(lua_gettop(lua.get()), top + 1);
    EXPECT_TRUE(lua_istable(lua.get(), -1));
    EXPECT_EQ(lua_objlen(lua.get(), -1), 0u);
}
