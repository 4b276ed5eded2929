// A chord module on a MIDI wire: events at absolute times into its input, blocks of 512 frames,
// plain parameter values, and what its output brought.
#pragma once

#include "tests/modules/control/midi_rig.h"

#include <vector>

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
    // The chord: one note per listed string (a whole tone above its open note) at the next
    // block's start, then that block; what it brought is dropped.
    void chord(const std::vector<int> &strings)
    {
        static const int kOpen[6] = {64, 59, 55, 50, 45, 40};
        for (int s : strings)
            play({{(uint32_t)midi.rendered, 0x90 + s, kOpen[s] + 2, 100}});
        render();
        take();
    }
    // Only the plucks (controllers 30..35) that came out.
    MidiList plucks()
    {
        MidiList only;
        for (const Midi &e : take())
            if (e.status == 0xB6 && e.data1 >= 30 && e.data1 <= 35)
                only.push_back(e);
        return only;
    }
};
