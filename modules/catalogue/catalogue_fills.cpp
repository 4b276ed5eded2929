// The category fills until the catalogue's own units replace them: each creates its category, so
// the repository stands in its final order.
#include "modular/CTypeRepository.h"

void CTypeRepository::fillGeneratorsCategory(CTypeRepository *repository)
{
    repository->getCategory("Generators");
}

void CTypeRepository::fillResonatorsCategory(CTypeRepository *repository)
{
    repository->getCategory("Resonators");
}

void CTypeRepository::fillFiltersCategory(CTypeRepository *repository)
{
    repository->getCategory("Filters");
}

void CTypeRepository::fillEffectsCategory(CTypeRepository *repository)
{
    repository->getCategory("Effects");
}

void CTypeRepository::fillLogicCategory(CTypeRepository *repository)
{
    repository->getCategory("Logic");
}

void CTypeRepository::fillSequencersCategory(CTypeRepository *repository)
{
    repository->getCategory("Sequencers");
}

void CTypeRepository::fillMixersCategory(CTypeRepository *repository)
{
    repository->getCategory("Mixers");
}

void CTypeRepository::fillRoutingCategory(CTypeRepository *repository)
{
    repository->getCategory("Routing");
}

void CTypeRepository::fillMidiCategory(CTypeRepository *repository)
{
    repository->getCategory("MIDI");
}
