/*
 * Registers two class-based module types, each through a call that yields null unless exactly one
 * row registers.
 */
#include "modules/catalogue/standard_module_types.h"

#include "modules/chords/FrelkFrelkmerModule.h"
#include "modules/effects/FrelkEq.h"

CModuleType *CTypeRepository::addFrelkEqType()
{
    return addStandardModuleType<FrelkEq>();
}

CModuleType *CTypeRepository::addFrelkFrelkmerType()
{
    return addStandardModuleType<FrelkFrelkmerModuleHT4>();
}
