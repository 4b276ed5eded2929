// The "Routing" category: selectors that pass one of their inputs, and click-free switches.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"

namespace
{
// Shared by the three selectors and on_off, the four rows with a single output. The array behind a
// namespace-scope initializer_list lives as long as the program, so the names are still there
// whenever the table is read.
const std::initializer_list<const char *> oneOutput = {"Output Signal"};

// These messages are shared by on_off2, on_off3 and on_off4, which take the first two, three or
// four of them. The leading number equals the channel number in the label and the help, as with 3
// and "#3" in SWITCH_THREE, so the three have to change together.
constexpr CatalogueMessage SWITCH_ONE = {1, "On/Off #1", "Switch on or off channel #1"};
constexpr CatalogueMessage SWITCH_TWO = {2, "On/Off #2", "Switch on or off channel #2"};
constexpr CatalogueMessage SWITCH_THREE = {3, "On/Off #3", "Switch on or off channel #3"};
constexpr CatalogueMessage SWITCH_FOUR = {4, "On/Off #4", "Switch on or off channel #4"};

// Each type name needs a row of the same spelling in creator_links, because findLinkedCreator
// gives null for a name it cannot find. The three selectors all link to create_selector, so the
// creator alone does not tell them apart: the first number of "Num Positon" does, and it follows
// the count of inputs, 2 for selector2, 3 for selector3 and 4 for selector4. The on_off rows have
// a creator each and list as many outputs as inputs.
const CatalogueEntry routingEntries[] = {
    {"selector2",
     "Selector 2",
     nullptr,
     {nullptr,
      nullptr,
      {"This module has two inputs and one output. It connects to its output the input",
       "chosen by the position of the knob on its front panel."}},
     {"Input Signal #1", "Input Signal #2"},
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, intArgument("Num Positon", 2, 2, 4, SETTING)},
     {{1, "Position", "Select between 2 entries"}},
     NO_FLAGS},
    {"selector3",
     "Selector 3",
     nullptr,
     {nullptr,
      nullptr,
      {"This module has three inputs and one output. It connects to its output the input",
       "chosen by the position of the knob on its front panel."}},
     {"Input Signal #1", "Input Signal #2", "Input Signal #3"},
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, intArgument("Num Positon", 3, 2, 4, SETTING)},
     {{1, "Position", "Select between 3 entries"}},
     NO_FLAGS},
    {"selector4",
     "Selector 4",
     nullptr,
     {nullptr,
      nullptr,
      {"This module has four inputs and one output. It connects to its output the input",
       "chosen by the position of the knob on its front panel."}},
     {"Input Signal #1", "Input Signal #2", "Input Signal #3", "Input Signal #4"},
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, intArgument("Num Positon", 4, 2, 4, SETTING)},
     {{1, "Position", "Select between 4 entries"}},
     NO_FLAGS},
    {"on_off",
     "On/Off",
     nullptr,
     {"{{\\b On/Off} \\par This module switch on or off its input (without click).\\par \\par} ",
      nullptr,
      {}},
     {"Input Signal"},
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {{1, "On/Off", "Switch on or off"}},
     NO_FLAGS},
    {"on_off2",
     "On/Off 2",
     nullptr,
     {"{{\\b On/Off 2} \\par This module has two (2) channels.  Each can be switched on or off. "
      "\\par \\par} ",
      nullptr,
      {}},
     {"input signal #1", "input signal #2"},
     {"output signal #1", "output signal #2"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {SWITCH_ONE, SWITCH_TWO},
     NO_FLAGS},
    {"on_off3",
     "On/Off 3",
     nullptr,
     {"{{\\b On/Off 3} \\par This module has three (3) channels.  Each can be switched on or "
      "off.\\par \\par} ",
      nullptr,
      {}},
     {"input 1 signal", "input 2 signal", "input 3 signal"},
     {"output 1 signal", "output 2 signal", "output 3 signal"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {SWITCH_ONE, SWITCH_TWO, SWITCH_THREE},
     NO_FLAGS},
    {"on_off4",
     "On/Off 4",
     nullptr,
     {"{{\\b On/Off 4} \\par This module has four (4) channels.  Each can be switched on or "
      "off.\\par \\par} ",
      nullptr,
      {}},
     {"Input Signal", "Input Signal", "Input Signal", "Input Signal"},
     {"Output Signal", "Output Signal", "Output Signal", "Output Signal"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {SWITCH_ONE, SWITCH_TWO, SWITCH_THREE, SWITCH_FOUR},
     NO_FLAGS},
};
} // namespace

// The lookup is a parameter, so the same table can be filled with creators from a source other
// than creator_links.
void fillRouting(CTypeRepository *repository, creator_lookup lookup)
{
    fillCatalogueEntries(repository->getCategory("Routing"), routingEntries, lookup);
}

// Binds the table to the linked creators. registerAll calls it with itself as the argument, after
// the mixers and before the MIDI category.
void CTypeRepository::fillRoutingCategory(CTypeRepository *repository)
{
    fillRouting(repository, findLinkedCreator);
}
