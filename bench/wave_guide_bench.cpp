// Per-sample cost of a small chimney network: three tube sections joined by two chimney
// junctions, a pressure input and a pressure output at the mouth, an open far end.
#include "tests/modules/wave_guide/wave_guide_network.h"

#include <benchmark/benchmark.h>

#include <math.h>

static void BM_WaveGuideChimneyNetwork(benchmark::State &state)
{
    wave_guide_fixture::Network n(5, 2, 1, 1, 1);
    n.tube(0, "tube_1", 0.0095f, 0.12f);
    n.tube(1, "chimney_1", 0.003f, 0.004f, 1);
    n.tube(2, "tube_2", 0.0095f, 0.03f);
    n.tube(3, "chimney_2", 0.003f, 0.004f, 1);
    n.tube(4, "tube_3", 0.0095f, 0.08f);
    n.r.loss = 0.98f;
    for (int i = 0; i < 2; ++i)
    {
        const char *left = i == 0 ? "tube_1" : "tube_2";
        const char *chimney = i == 0 ? "chimney_1" : "chimney_2";
        const char *right = i == 0 ? "tube_2" : "tube_3";
        t_node &j = n.node(i, {{left, 0}, {chimney, 1}, {right, 1}});
        n.ok = j.bind(&n.r, &j) == 0 && n.ok;
    }
    n.ending(0, "tube_3", 1, true);
    n.input(0, "tube_1", 0);
    n.output(0, "tube_1", 0, true);
    if (!n.ok)
    {
        state.SkipWithError("network not built");
        return;
    }
    float x[512];
    for (int i = 0; i < 512; ++i)
        x[i] = 0.5f * sinf(0.05f * (float)i);
    for (auto _ : state)
    {
        float y = 0.0f;
        for (int i = 0; i < 512; ++i)
            y += n.step(x[i]);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_WaveGuideChimneyNetwork);
