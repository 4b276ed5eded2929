// Fixtures for the classic envelope tests: gate patterns, rendering by blocks or by per-sample
// ticks, and the module's own state text written and read.
#pragma once

#include "modular/wires.h"
#include "tests/modules/control/control_bench.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// `low` samples of 0, `high` of 1, then `after` of 0.
inline std::vector<float> gate_pulse(int low, int high, int after = 0)
{
    std::vector<float> g((size_t)(low + high + after), 0.0f);
    std::fill(g.begin() + low, g.begin() + low + high, 1.0f);
    return g;
}

// Plays the gate into input 1 and holds input k + 2 at mods[k] (0.5 where mods ends), in blocks
// of `block` samples, or per-sample ticks when block is 0; returns output 1.
inline std::vector<float> envelope_play_modulated(ModuleBench &b, const std::vector<float> &gate,
                                                  const std::vector<float> &mods, int block = 512)
{
    std::vector<float> out;
    const size_t step = block > 0 ? (size_t)block : 1;
    for (size_t k = 1; k < b.in.size(); ++k)
        std::fill(b.in[k].begin(), b.in[k].end(), k - 1 < mods.size() ? mods[k - 1] : 0.5f);
    for (size_t done = 0; done < gate.size(); done += step)
    {
        const size_t n = std::min(step, gate.size() - done);
        std::copy(gate.begin() + (long)done, gate.begin() + (long)(done + n), b.in[0].begin());
        if (block > 0)
            b.process((int)n);
        else
            b.m->tick(b.m);
        out.insert(out.end(), b.out[0].begin(), b.out[0].begin() + (long)n);
    }
    return out;
}

// The same with every modulation input at 0.5.
inline std::vector<float> envelope_play(ModuleBench &b, const std::vector<float> &gate,
                                        int block = 512)
{
    return envelope_play_modulated(b, gate, {}, block);
}

inline std::string envelope_save(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, "  ");
    return out.str();
}

inline void envelope_load(t_module *m, const std::string &text)
{
    std::istringstream in(text);
    m->load_state(m, in);
}

// The MIDI-scale answer of get_parameter.
inline int envelope_answer_of(ModuleBench &b, int id)
{
    return b.get(id).second.value.i;
}

// The listener's (id, integer value) pairs, in order.
inline std::vector<std::pair<int, int>> envelope_reports(const RecordingListener &listener)
{
    std::vector<std::pair<int, int>> out;
    for (const t_message &message : listener.messages)
        out.push_back({message.id, message.value.i});
    return out;
}
