// The "Mixers" category: the summing modules, all built by one creator that reads its input count
// from the creation text.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"
#include "platform/text_scan.h"

#include <string>

namespace
{
const CatalogueEntry plusEntry = {
    "plus",
    "",
    nullptr,
    {"", nullptr, {}},
    {"plus input #1", "plus input #2"},
    {"mix output"},
    {SAMPLING_RATE, BUFFER_SIZE, intArgument("Number Of Inputs", 2, 2, 32, USER)},
    {},
    MARK_HIDDEN};

const CatalogueEntry polymixerEntry = {
    "polymixer",
    "Polymixer",
    nullptr,
    {nullptr,
     nullptr,
     {"This module mixes the outputs of the voices of a polyphonic patch. It is always",
      "used with a {\\b Polykey} or a {\\b Polyvkey}: the polyphonic patch is made of the",
      "modules between the keyboard and the Polymixer, and the output of the Polymixer",
      "is the sum of the outputs of the voices."}},
    {"Input Polyphonic Signal"},
    {"Output Signal"},
    {SAMPLING_RATE, BUFFER_SIZE, intArgument("Number of Voices", 2, 2, 64, SETTING)},
    {},
    MARK_POLY_MIXER};

const std::initializer_list<const char *> mixOutputs = {"signal output"};

// mix2 to mix5: every text formatted from the digit, port names numbered 1 to N.
void fillMixes(CCategory *category, creator_lookup lookup)
{
    for (char digit = '2'; digit <= '5'; ++digit)
    {
        const int count = digit - '0';
        const std::string typeName = text_format("mix%c", digit);
        const std::string displayName = text_format("Mix%c", digit);
        const std::string help = text_format(
            "{{\\b Mix%c} \\par This module is used to add %c signals together with no relative "
            "gain\\par coefficients.  The output is the sum of the inputs.  This module has "
            "no\\par front panel control.\\par} ",
            digit, digit);
        const CatalogueEntry entry = {
            typeName.c_str(),
            displayName.c_str(),
            nullptr,
            {help.c_str(), nullptr, {}},
            {"Input Signal #%d"},
            {},
            {SAMPLING_RATE, BUFFER_SIZE,
             intArgument("Number of Input", count, count, count, SETTING)},
            {},
            NO_FLAGS};
        CModuleType *type = fillCatalogueEntry(category, entry, lookup, count);
        if (type != nullptr)
            for (const char *name : mixOutputs)
                type->addOutputName(name);
    }
}
} // namespace

void fillMixers(CTypeRepository *repository, creator_lookup lookup)
{
    CCategory *mixers = repository->getCategory("Mixers");
    fillCatalogueEntry(mixers, plusEntry, lookup);
    fillMixes(mixers, lookup);
    fillCatalogueEntry(mixers, polymixerEntry, lookup);
}

void CTypeRepository::fillMixersCategory(CTypeRepository *repository)
{
    fillMixers(repository, findLinkedCreator);
}
