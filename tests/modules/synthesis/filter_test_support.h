// Shared steps of the filter tests: state text in and out of a lone module, impulse and noise
// inputs.
#pragma once

#include "tests/modules/control/control_bench.h"

#include <sstream>
#include <string>
#include <vector>

inline std::string saved_text(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, "");
    return out.str();
}

// Loads "<pairs> }" as a module block's body.
inline void load_text(t_module *m, const std::string &pairs)
{
    std::istringstream in(pairs + " }");
    m->load_state(m, in);
}

inline int answer(ModuleBench &t, int id)
{
    return t.get(id).second.value.i;
}

// Deterministic noise in -1..1.
inline std::vector<float> noise_block(unsigned seed)
{
    std::vector<float> out(512);
    for (float &v : out)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float)(seed >> 8) / 8388608.0f - 1.0f;
    }
    return out;
}

inline std::vector<float> impulse_block()
{
    std::vector<float> out(512, 0.0f);
    out[0] = 1.0f;
    return out;
}
