// Per-block cost of the chord modules on a MIDI wire: the chord detector evaluating a new
// four-note chord every block (library lookup, voicing search, emission and displays), and the
// chord-stroke module answering a six-string stroke every block.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/FrelkChordDetectorModule.h"
#include "modules/chords/FrelkFrelkmerModule.h"
#include "tests/modules/control/midi_rig.h"

#include <benchmark/benchmark.h>

namespace
{
void runBlock(MidiRig &rig)
{
    rig.dut->process(rig.dut, 512);
    signal_pool_advance(rig.rig.pool, 512);
}

void BM_ChordDetectorNewChordEveryBlock(benchmark::State &state)
{
    MidiRig rig(create_standard_module<FrelkChordDetectorModule>("44100 512 cd"));
    const int chords[2][4] = {{48, 52, 55, 58}, {50, 53, 57, 60}};
    int which = 0;
    long blocks = 0;
    for (auto _ : state)
    {
        for (int k : chords[which])
            rig.play(1, 0, 0x80, k, 0);
        which ^= 1;
        for (int k : chords[which])
            rig.play(1, 0, 0x90, k, 100);
        runBlock(rig);
        ++blocks;
    }
    state.SetItemsProcessed(blocks);
}
BENCHMARK(BM_ChordDetectorNewChordEveryBlock);

// range(0): 0 "Mechanical", 1 "Natural".
void BM_FrelkmerStrokeEveryBlock(benchmark::State &state)
{
    MidiRig rig(create_standard_module<FrelkFrelkmerModule>("44100 512 fm"));
    rig.set(FrelkFrelkmerModule::typeId, (float)state.range(0));
    rig.set(FrelkFrelkmerModule::speedId, 1.0f); // every pluck within the block
    for (int s = 0; s < 6; ++s)
        rig.play(1, 0, 0x90 + s, 50 + s, 100);
    runBlock(rig);
    long blocks = 0;
    for (auto _ : state)
    {
        rig.play(1, 0, 0xB6, 16 + (int)(blocks & 1), 100);
        runBlock(rig);
        ++blocks;
    }
    state.SetItemsProcessed(blocks);
}
BENCHMARK(BM_FrelkmerStrokeEveryBlock)->Arg(0)->Arg(1);
} // namespace
