// The "Default" category: three entries that are listed but have no creator.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"

namespace
{
// The display name decides whether help is used: audio_send has none, so setNames is not called
// for it, but its "On/Off" message is still added. The "mover" and "mult" rows give whole help
// texts, which skip the RTF frame.
const CatalogueEntry defaultEntries[] = {
    {"mover",
     "Mover",
     nullptr,
     {"???", nullptr, {}},
     {},
     {},
     {SAMPLING_RATE, floatArgument("Resonance Freq", 3.0, 0.5, 10.0, USER),
      floatArgument("Q Factor", 0.1, 0.001, 10.0, USER)},
     {{1, "on", "Make the mover moving..."}, {2, "level", "Don't...."}},
     NO_FLAGS},
    {"mult",
     "Mult",
     nullptr,
     {"", nullptr, {}},
     {},
     {},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"audio_send",
     nullptr,
     nullptr,
     {nullptr, nullptr, {}},
     {},
     {},
     {},
     {{1, "On/Off", "Switch the output on or off"}},
     NO_FLAGS},
};
} // namespace

void fillDefault(CTypeRepository *repository, creator_lookup lookup)
{
    // The array overload deduces the row count, here 3, so a new row needs no change to this call.
    fillCatalogueEntries(repository->getCategory("Default"), defaultEntries, lookup);
}

void CTypeRepository::fillDefaultCategory(CTypeRepository *repository)
{
    fillDefault(repository, findLinkedCreator);
}
