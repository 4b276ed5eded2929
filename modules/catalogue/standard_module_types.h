// Class-based module types registered one at a time as custom types, through the adapters' row
// registration (type name, factory and port counts from the class).
#pragma once

#include "modular/CTypeRepository.h"
#include "modules/adapters/standard_module_row.h"

template <typename ClassName>
CModuleType *CTypeRepository::addStandardModuleType()
{
    const t_standard_module_row rows[] = {standard_module_row<ClassName>(),
                                          {nullptr, nullptr, 0, 0}};
    if (register_standard_module_rows(this, rows) != 1)
        return nullptr;
    return findModuleType(rows[0].type_name);
}
