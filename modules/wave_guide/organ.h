// The organ's own defaults of the flue pipe model's fields, before its pipes are built.
#pragma once

#include "modules/wave_guide/flute_common.h"

void organ_set_defaults(t_flute *f);
