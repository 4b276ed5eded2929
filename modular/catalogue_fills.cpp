// The category fills until the module catalogue brings its own definitions of these functions:
// each creates its category, so the repository stands in its final order; addCustomModuleType
// is complete. The catalogue replaces this file.
#include "modular/CTypeRepository.h"

void CTypeRepository::fillDefaultCategory(CTypeRepository *repository)
{
    repository->getCategory("Default");
}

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

void CTypeRepository::fillEnvelopesCategory(CTypeRepository *repository)
{
    repository->getCategory("Envelopes");
}

void CTypeRepository::fillEffectsCategory(CTypeRepository *repository)
{
    repository->getCategory("Effects");
}

void CTypeRepository::fillInOutCategory(CTypeRepository *repository)
{
    repository->getCategory("In/Out");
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

CModuleType *CTypeRepository::addCustomModuleType(const char *typeName, module_creator creator)
{
    if (typeName == nullptr || lookupModuleType(typeName) != nullptr)
        return nullptr; // nothing added, not even the category
    CModuleType *type = getCategory("Lua Synth Custom Modules")->addModuleType(typeName);
    type->setNames(typeName, typeName, "Extra module");
    type->setCreator(creator);
    return type;
}
