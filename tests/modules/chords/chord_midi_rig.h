// A chord module on a MIDI wire: events at absolute times into its input, blocks of 512 frames,
// plain parameter values, and what its output brought.
#pragma once

#include "tests/modules/control/midi_rig.h"

struct ChordMidiRig
{
    MidiRig midi;

    explicit ChordMidiRig(t_module *module) : midi(module) {}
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
    // What the output brought since the last call.
    MidiList take()
    {
        MidiList taken = midi.events[0];
        midi.events[0].clear();
        return taken;
    }
};
