// Per-sample cost of the step sequencers while playing: the engine's clock, transport and pulse
// work with each type's step action and outputs.
#include "modular/message.h"
#include "modules/control/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

namespace
{
// range(0): 0 CV with glide, 1 dual gate, 2 single gate, 3 the multi sequencer with sliding
// notes, 4 the CV sequencer with songs playing a song of two rows.
void BM_SequencerPlaying(benchmark::State &state)
{
    t_module *(*const creators[])(const char *) = {create_sequencer_cv, create_sequencer_dg,
                                                   create_sequencer_sg, create_sequencer,
                                                   create_sequencer_cv_s};
    ModuleBench b(creators[state.range(0)]("44100 512 seq"));
    b.set(10004, MESSAGE_MIDI_INT, 1);
    for (int s = 0; s < 16; ++s)
    {
        b.set(96 + s, MESSAGE_MIDI_INT, 1);
        b.set(160 + s, MESSAGE_MIDI_INT, (float)(s * 8));
        b.set(176 + s, MESSAGE_MIDI_INT, 1);
        b.set(192 + s, MESSAGE_MIDI_INT, 1);
        b.set(80 + s, MESSAGE_MIDI_INT, (float)(s & 1));
    }
    if (state.range(0) == 4)
    {
        b.set(320, MESSAGE_MIDI_INT, 1); // rows 0 and 1: patterns 0 and 1
        b.set(321, MESSAGE_MIDI_INT, 2);
        b.set(11, MESSAGE_MIDI_INT, 1);
    }
    b.set(1, MESSAGE_MIDI_INT, 1);
    long frames = 0;
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[3][511]);
        frames += 512;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_SequencerPlaying)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
} // namespace
