// The chord detector on a MIDI wire: events into its input, what its output brought, its
// parameters and its diagnostic lines.
#pragma once

#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/FrelkChordDetectorModule.h"
#include "tests/modules/control/midi_rig.h"

#include <string>
#include <vector>

// The detector with its diagnostic lines kept for the test.
struct TracedChordDetector : FrelkChordDetectorModule
{
    std::vector<std::string> lines;
    void diagnostic(const char *line) override { lines.push_back(line); }
};

struct ChordDetectorRig
{
    MidiRig midi{create_standard_module<TracedChordDetector>("44100 1024 cd1")};
    TracedChordDetector *detector = standard_module_adapter::object<TracedChordDetector>(midi.dut);

    // Events at absolute times (counted from the first block) into the next block.
    void play(const MidiList &events)
    {
        for (const Midi &e : events)
            midi.play(1, e.time - (uint32_t)midi.rendered, e.status, e.data1, e.data2);
    }
    void render(int blocks = 1)
    {
        for (int i = 0; i < blocks; ++i)
            midi.render(512);
    }
    void set(int id, float value) { midi.set(id, value); }
    float value(int id) const { return detector->parameterById(id)->getValue(); }
    std::string name() const { return *detector->parameterById(30)->getStringValue(); }
    // What the output brought since the last call.
    MidiList take()
    {
        MidiList taken = midi.events[0];
        midi.events[0].clear();
        return taken;
    }
};
