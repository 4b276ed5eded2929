// One row of a table of class-based module types: the type name, its creator and how many "In"
// and "Out" names the registered type gets. Tables end with a row whose type name is null.
#pragma once

#include "modular/type_repository_interfaces.h"
#include "modules/adapters/standard_module_adapter.h"

class CTypeRepository;

typedef struct t_standard_module_row
{
    const char *type_name;
    module_creator creator;
    int inputs;
    int outputs;
} t_standard_module_row;

// The row of class T; a class that reads its port counts from the creation text names no ports.
template <typename T>
constexpr t_standard_module_row standard_module_row()
{
    if constexpr (standard_module_adapter::HasPortConstants<T>::value)
        return {T::typeName, create_standard_module<T>, T::inputCount, T::outputCount};
    else
        return {T::typeName, create_standard_module<T>, 0, 0};
}

// Adds each row to "Lua Synth Custom Modules" with its port names, in table order; a name that is
// registered already (by the catalogue, or an earlier row) is left as it is. Answers how many
// types were added.
int register_standard_module_rows(CTypeRepository *repository, const t_standard_module_row *rows);
