// A keyboard module on test-owned buffers, fed chunk by chunk through an omni MIDI bus.
#pragma once

#include "modular/midi_bus.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "parameters/Parameter.h"
#include "tests/modules/control/control_bench.h"

#include <vector>

// Ports are grouped by voice, perVoice to a voice, in the order gate, pitch, velocity. With three
// per voice, voice 2 owns out[6], out[7] and out[8].
struct KeyboardBench
{
    ModuleBench b;
    t_midi_bus *bus = midi_bus_new();
    int perVoice;

    KeyboardBench(t_module *m, int outputsPerVoice) : b(m), perVoice(outputsPerVoice)
    {
        midi_bus_set_omni(bus, 1);
        midi_bus_subscribe(bus, MIDI_BUS_OMNI);
        for (int c = 0; c < 16; ++c)
            midi_bus_subscribe(bus, c);
    }
    // This body runs before b is destroyed, so the bus is already freed when module_free runs.
    ~KeyboardBench() { midi_bus_free(bus); }

    // One chunk of n (at most 512) frames with the events (time, status, data 1, data 2).
    void render(int n, const std::vector<t_midi_event> &events = {})
    {
        // Clearing first keeps the previous chunk's events from being handed over again. The new
        // events must be on the bus before the module receives it and processes.
        midi_bus_clear(bus);
        for (const t_midi_event &e : events)
            midi_bus_dispatch_raw(bus, &e);
        b.m->handle_message(b.m, SETUP_MIDI_IN, bus, 0);
        b.process(n);
    }
    float gate(int v, int k) const { return b.out[(size_t)(perVoice * v)][(size_t)k]; }
    float pitch(int v, int k) const { return b.out[(size_t)(perVoice * v + 1)][(size_t)k]; }
    float velocity(int v, int k) const { return b.out[(size_t)(perVoice * v + 2)][(size_t)k]; }
    // The voice whose gate is up at sample k, or -1.
    int sounding(int k, int voices) const
    {
        // The search goes upwards, so the lowest sounding voice wins when several gates are up.
        for (int v = 0; v < voices; ++v)
            if (gate(v, k) == 1.0f)
                return v;
        return -1;
    }
    int gatesUp(int k, int voices) const
    {
        int up = 0;
        for (int v = 0; v < voices; ++v)
            up += gate(v, k) == 1.0f ? 1 : 0;
        return up;
    }
    // The lookup result is dereferenced unchecked, so id must name a parameter the module has.
    float value(int id) const { return module_find_parameter(b.m, id)->parameter->getValue(); }
    void setValue(int id, float x)
    {
        t_message message{};
        // MESSAGE_VALUE carries the float as given, unlike the MIDI kinds that the tests send
        // through ModuleBench::set.
        message.kind = MESSAGE_VALUE;
        message.id = id;
        message.value.f = x;
        b.m->set_parameter(b.m, &message);
    }
};

inline t_midi_event noteOn(uint32_t time, int note, int velocity)
{
    // The low four bits of the status are the channel, so 0x90 is a note-on on channel 1.
    return t_midi_event{time, 0x90, (uint8_t)note, (uint8_t)velocity, 0, 0};
}

inline t_midi_event noteOff(uint32_t time, int note)
{
    return t_midi_event{time, 0x80, (uint8_t)note, 0, 0, 0};
}

inline t_midi_event controller(uint32_t time, int number, int value)
{
    return t_midi_event{time, 0xB0, (uint8_t)number, (uint8_t)value, 0, 0};
}

// A 14-bit pitch-bend value (8192 at rest) on channel 1.
inline t_midi_event pitchBend(uint32_t time, int value)
{
    // The low seven bits travel first: 8192 becomes data bytes 0 and 64. Values must stay within 0
    // to 16383.
    return t_midi_event{time, 0xE0, (uint8_t)(value & 0x7F), (uint8_t)(value >> 7), 0, 0};
}
