/*
 * Walks a table of rows up to the one with a null type name and asks the repository for a custom
 * module type per row, then gives each new type its port names.
 */
#include "modules/adapters/standard_module_row.h"

#include "modular/CTypeRepository.h"

int register_standard_module_rows(CTypeRepository *repository, const t_standard_module_row *rows)
{
    if (repository == nullptr || rows == nullptr)
        return 0;
    int added = 0;
    for (const t_standard_module_row *row = rows; row->type_name != nullptr; ++row)
    {
        CModuleType *type = repository->addCustomModuleType(row->type_name, row->creator);
        // A row that gets no type is neither given ports nor counted, and the walk goes on.
        if (type == nullptr)
            continue;
        for (int i = 0; i < row->inputs; ++i)
            type->addInputName("In");
        for (int i = 0; i < row->outputs; ++i)
            type->addOutputName("Out");
        ++added;
    }
    return added;
}
