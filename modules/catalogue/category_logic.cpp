// The "Logic" category: gates over signals read as true above 0.1 V, and a toggle.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"

namespace
{
const std::initializer_list<const char *> oneInput = {"Input Signal"};
const std::initializer_list<const char *> twoInputs = {"Input Signal #1", "Input Signal #2"};
const std::initializer_list<const char *> oneOutput = {"Output Signal"};

const CatalogueEntry logicEntries[] = {
    {"not",
     "Not",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a logical NOT: its output is true (1 V) when its input is false",
       "and false (0 V) when its input is true. An input above 0.1 V counts as true, an",
       "input below 0.1 V as false."}},
     oneInput,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"and",
     "And",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a logical AND of its two inputs: its output is true (1 V) when",
       "both inputs are true and false (0 V) otherwise. An input above 0.1 V counts as",
       "true, an input below 0.1 V as false."}},
     twoInputs,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"nand",
     "Nand",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a logical NAND of its two inputs: its output is false (0 V) when",
       "both inputs are true and true (1 V) otherwise. It is the equivalent of an",
       "{\\b And} module followed by a {\\b Not} module. An input above 0.1 V counts as",
       "true, an input below 0.1 V as false."}},
     twoInputs,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"or",
     "Or",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a logical OR of its two inputs: its output is false (0 V) when",
       "both inputs are false and true (1 V) otherwise. An input above 0.1 V counts as",
       "true, an input below 0.1 V as false."}},
     twoInputs,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"nor",
     "Nor",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a logical NOR of its two inputs: its output is true (1 V) when",
       "both inputs are false and false (0 V) otherwise. It is the equivalent of an",
       "{\\b Or} module followed by a {\\b Not} module. An input above 0.1 V counts as",
       "true, an input below 0.1 V as false."}},
     twoInputs,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"xor",
     "Xor",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a logical XOR (exclusive OR) of its two inputs: its output is true",
       "(1 V) when one input is true and the other false, and false (0 V) otherwise. An",
       "input above 0.1 V counts as true, an input below 0.1 V as false."}},
     twoInputs,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"less",
     "Less",
     nullptr,
     {nullptr,
      nullptr,
      {"This module compares its two inputs: its output is true (1 V) when the first",
       "input is lower than the second one, and false (0 V) otherwise."}},
     twoInputs,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"toggle",
     "Toggle",
     nullptr,
     {"{{\\b Toggle} \\par The output of this module toggles between true (1 V) and false "
      "(0 V) \\par on each leading edge of its first input. The second input is a gate that "
      "\\par resets it to false. Chained toggles make a counter of up to sixteen bits. \\par}",
      nullptr,
      {}},
     {"Input Signal", "Input Reset"},
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
};
} // namespace

void fillLogic(CTypeRepository *repository, creator_lookup lookup)
{
    fillCatalogueEntries(repository->getCategory("Logic"), logicEntries, lookup);
}

void CTypeRepository::fillLogicCategory(CTypeRepository *repository)
{
    fillLogic(repository, findLinkedCreator);
}
