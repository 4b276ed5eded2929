// The category fills until the catalogue's own units replace them: each creates its category, so
// the repository stands in its final order.
#include "modular/CTypeRepository.h"

void CTypeRepository::fillResonatorsCategory(CTypeRepository *repository)
{
    repository->getCategory("Resonators");
}

void CTypeRepository::fillEffectsCategory(CTypeRepository *repository)
{
    repository->getCategory("Effects");
}
