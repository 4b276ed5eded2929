// Creators of the effect module types, sorted by creator name.
#pragma once

#include "modular/module.h"

extern "C"
{
}
