#include "modules/catalogue/standard_module_types.h"

#include "modules/effects/FrelkEq.h"

CModuleType *CTypeRepository::addFrelkEqType()
{
    return addStandardModuleType<FrelkEq>();
}
