// The soundboard tests' view of a lone module: its record and its four line lengths.
#pragma once

#include "modules/guitar/guitar_soundboard_record.h"
#include "tests/modules/control/control_bench.h"

#include <vector>

inline t_guitar_soundboard *soundboard_record(ModuleBench &b)
{
    return (t_guitar_soundboard *)b.m;
}

inline std::vector<int> soundboard_lengths(ModuleBench &b)
{
    const t_guitar_soundboard *x = soundboard_record(b);
    return {x->length[0], x->length[1], x->length[2], x->length[3]};
}
