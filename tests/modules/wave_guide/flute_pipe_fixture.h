// A flue pipe model with the organ's voicing on its lowest pipe (2.45 m, radius 0.024 m,
// radiating at its right end), built from the network elements and driven the way the organ
// drives its current pipe: the jet delay may lengthen only at a block's first sample.
#pragma once

#include "modules/wave_guide/flute_common.h"
#include "modules/wave_guide/flute_excitation.h"
#include "modules/wave_guide/organ.h"
#include "tests/modules/control/control_bench.h"
#include "tests/modules/wave_guide/wave_guide_network.h"

#include <stdlib.h>
#include <vector>

namespace flute_fixture
{
struct OrganPipe
{
    wave_guide_fixture::Network pipe{1, 0, 1};
    ModuleBench bench{&flute_module_new("44100 512 pipe", "organ")->module};
    t_flute *f = flute_of(bench.m);
    t_cell_float *first = nullptr, *read = nullptr;
    bool ok = false;

    explicit OrganPipe(float pressure_gain = 5.0f)
    {
        organ_set_defaults(f);
        pipe.tube(0, "tube_36", 0.024f, 2.45f);
        pipe.ending(0, "tube_36", 1, true);
        first = pipe.r.cylinders[0].line->first;
        read = pipe.r.cylinders[0].line->last;
        f->pipe_area = 3.1415927f * 0.024f * 0.024f;
        ok = pipe.ok && flute_prepare(f) == 0;
        if (!ok)
            return;
        f->jet_delay = f->resting_jet_delay = f->jet_line_length;
        flute_place_jet_cursors(f, f->jet_delay);
        flute_derive_distance(f);
        f->pressure_gain = pressure_gain;
    }

    // One block of n frames with a constant gate and pressure; returns the output samples and
    // calls probe(work, frame) after every frame when given.
    template <typename Probe>
    std::vector<float> block(int n, float gate, float pressure, Probe probe)
    {
        for (int i = 0; i < n; ++i)
        {
            bench.in[0][(size_t)i] = gate;
            bench.in[1][(size_t)i] = pressure;
        }
        t_flute_work block_work;
        flute_begin_block(bench.m, &block_work);
        // As the organ's run: a copy of the working set that no other code reaches, and the
        // gains and cursors in locals.
        t_flute_work w = block_work;
        const float pressure_gain = f->pressure_gain;
        const float output_gain = f->output_gain;
        const float *pressures = f->inputs[1];
        t_cell_float *entrance = first, *back = read;
        std::vector<float> out((size_t)n);
        for (int i = 0; i < n; ++i)
        {
            out[(size_t)i] = flute_excite(&w, w.gated, pressures[i], back->value, pressure_gain,
                                          0.92f, output_gain, i == 0);
            entrance->value = w.wave_z1;
            ending_reflect(&pipe.r.endings[0]);
            entrance = entrance->prev;
            back = back->prev;
            probe(w, i);
        }
        first = entrance;
        read = back;
        flute_store_work(f, &w);
        return out;
    }
    std::vector<float> block(int n, float gate, float pressure)
    {
        return block(n, gate, pressure, [](const t_flute_work &, int) {});
    }
};
} // namespace flute_fixture
