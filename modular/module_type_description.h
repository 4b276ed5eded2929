// A module type written as text for the repository dump: name, messages, help texts, inlets,
// outlets and creation arguments, closed by a line of 37 hyphens.
#pragma once

#include "modular/type_repository_interfaces.h"

#include <stdio.h>

void writeModuleTypeDescription(QELModuleTypeUse *type, FILE *file);
