// A choice parameter's option as a table index: a MIDI message can carry an enumeration's value
// beyond its options, and such a value plays as the nearest option.
#pragma once

#include "parameters/EnumParameter.h"

inline int enum_choice(const EnumParameter &p)
{
    const int last = (int)p.getChoices().size() - 1;
    const int v = p.value.value;
    return v < 0 ? 0 : (v > last ? last : v);
}
