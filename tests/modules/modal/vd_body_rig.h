// A lone stereo resonator body (vd_resonator or vd_reso_col) with 512-sample port buffers: its
// damper lifted, struck by a gate edge (input 6) with a force impulse (input 2), its state text
// written and read, its record at hand.
#pragma once

#include "modules/modal/vd_body.h"
#include "tests/modules/control/control_bench.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

struct VdBodyRig
{
    ModuleBench t;
    t_vd_body *x;
    explicit VdBodyRig(t_module *m) : t(m), x((t_vd_body *)m)
    {
        if (m != nullptr)
            t.in[0].assign(512, 1.0f); // damper up: rings freely
    }
    void set(int id, int v) { t.set(id, MESSAGE_MIDI_INT, (float)v); }
    // A block of n samples; with strike, a gate edge and a force impulse at its first sample.
    void block(int n, bool strike)
    {
        std::fill(t.in[1].begin(), t.in[1].end(), 0.0f);
        std::fill(t.in[5].begin(), t.in[5].end(), strike ? 1.0f : 0.0f);
        if (strike)
            t.in[1][0] = 1.0f;
        t.process(n);
    }
    // n samples of output `k` over blocks of 512, the first struck.
    std::vector<float> ring(int n, int k = 0)
    {
        std::vector<float> out;
        for (int i = 0; i < n; i += 512)
        {
            block(512, i == 0);
            out.insert(out.end(), t.out[(size_t)k].begin(), t.out[(size_t)k].end());
        }
        return out;
    }
    void load(const std::string &lines)
    {
        std::istringstream in(lines + "\n}\n");
        t.m->load_state(t.m, in);
    }
    std::string saved()
    {
        std::ostringstream out;
        t.m->save_state(t.m, out, "");
        return out.str();
    }
};
