// What a filled category lists: its type names in order, and a type's message ids in order.
#pragma once

#include "modular/CTypeRepository.h"

#include <string>
#include <vector>

inline std::vector<std::string> names(CCategory *category)
{
    std::vector<std::string> list;
    for (uint32_t i = 0; i < category->moduleTypeCount(); ++i)
        list.push_back(category->moduleType(i)->name());
    return list;
}

inline std::vector<int> messageIds(CModuleType *type)
{
    std::vector<int> ids;
    for (uint32_t i = 0; i < type->messageCount(); ++i)
        ids.push_back(type->message(i)->id());
    return ids;
}
