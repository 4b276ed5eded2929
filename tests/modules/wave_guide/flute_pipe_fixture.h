// A flue pipe model with the organ's voicing on its lowest pipe (2.45 m, radius 0.024 m,
// radiating at its right end), built from the network elements and driven the way the organ
// drives its current pipe: the jet delay may lengthen only at a block's first sample.
#pragma once

#include "modules/wave_guide/flute_common.h"
#include "modules/wave_guide/flute_excitation.h"
#include "tests/modules/control/control_bench.h"
#include "tests/modules/wave_guide/wave_guide_network.h"

#include <stdlib.h>
#include <vector>

namespace flute_fixture
{
inline void set_organ_voicing(t_flute *f)
{
    f->input_count = 3;
    f->output_count = 1;
    f->canal_length = 0.098031f;
    f->canal_length_span = 0.15f;
    f->canal_length_offset = 0.01f;
    f->canal_height = 0.002f;
    f->delta_d = 0.004f;
    f->delta_d_span = 0.01f;
    f->flue_labium_dist = 0.003331f;
    f->jet_width = 0.012362f;
    f->max_jet_width = 0.04f;
    f->min_jet_width = 0.001f;
    f->pipe_area = 0.00021f;
    f->constriction_end_correction = 0.0089f;
    f->mouth_end_correction = 0.00674f;
    f->labium_position = 0.0f;
    f->labium_range = 0.002f;
    f->convection_factor = 0.4f;
    f->jet_ampli_cst = 0.8614f;
    f->jet_ampli_span = 10.0f;
    f->b_constant = 0.45f;
    f->vortex_ampli = 0.47244f;
    f->vortex_span = 2.5f;
    f->noise_ampli = 1.181f;
    f->noise_span = 120.0f;
    f->St_max_noise = 0.1f;
    f->delta_jet_filter = 1.0f;
    f->output_gain = 1.0f;
}

struct OrganPipe
{
    wave_guide_fixture::Network pipe{1, 0, 1};
    ModuleBench bench{&flute_module_new("44100 512 pipe", "organ")->module};
    t_flute *f = flute_of(bench.m);
    t_cell_float *first = nullptr, *read = nullptr;
    bool ok = false;

    explicit OrganPipe(float pressure_gain = 5.0f)
    {
        set_organ_voicing(f);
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
        t_flute_work w;
        flute_begin_block(bench.m, &w);
        const float g0 = f->inputs[0][0];
        std::vector<float> out((size_t)n);
        for (int i = 0; i < n; ++i)
        {
            out[(size_t)i] = flute_excite(&w, g0, f->inputs[1][i], read->value, f->pressure_gain,
                                          0.92f, f->output_gain, i == 0);
            first->value = w.wave_z1;
            pipe.r.endings[0].step(&pipe.r.endings[0]);
            first = first->prev;
            read = read->prev;
            probe(w, i);
        }
        flute_store_work(f, &w);
        return out;
    }
    std::vector<float> block(int n, float gate, float pressure)
    {
        return block(n, gate, pressure, [](const t_flute_work &, int) {});
    }
};
} // namespace flute_fixture
