// Which creator builds each callback-based module type of the catalogue: one row per type name,
// the only place where the catalogue's fills meet the module families' creators.
#pragma once

#include "modular/type_repository_interfaces.h"

#include <stddef.h>

typedef struct t_creator_link
{
    const char *type_name;
    module_creator creator;
} t_creator_link;

// Sorted by type name (strcmp order), each name once.
extern const t_creator_link creator_links[];
extern const size_t creator_link_count;

// The creator linked to that type name; null for a name without a row, and for null.
module_creator findLinkedCreator(const char *typeName);
