// The registration entry point lives with the catalogue, above the engine core: the core keeps the
// repository's mechanics and never names a module family's creator.
#include "modular/CTypeRepository.h"

void CTypeRepository::registerAll()
{
    fillDefaultCategory(this);
    fillGeneratorsCategory(this);
    fillResonatorsCategory(this);
    fillFiltersCategory(this);
    fillEnvelopesCategory(this);
    fillEffectsCategory(this);
    fillInOutCategory(this);
    fillLogicCategory(this);
    fillSequencersCategory(this);
    fillMixersCategory(this);
    fillRoutingCategory(this);
    fillMidiCategory(this);
}
