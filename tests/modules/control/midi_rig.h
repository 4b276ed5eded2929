// A MIDI module under test in a small graph: a source whose event outputs feed every input, a sink
// taking every output (signals or events), a fake bus for the modules that read the graph's MIDI
// bus, and what each block brought to the sink.
#pragma once

#include "modular/MidiEventList.h"
#include "modular/midi_bus.h"
#include "modular/setup_messages.h"
#include "modular/type_repository_interfaces.h"
#include "modular/wires.h"
#include "tests/modular/module_rig.h"

#include <ostream>
#include <stdint.h>
#include <string.h>
#include <utility>
#include <vector>

struct Midi
{
    uint32_t time;
    int status, data1, data2;
    int extra = 0;
    bool operator==(const Midi &o) const
    {
        return time == o.time && status == o.status && data1 == o.data1 && data2 == o.data2 &&
               extra == o.extra;
    }
};

inline std::ostream &operator<<(std::ostream &out, const Midi &e)
{
    return out << '{' << e.time << " 0x" << std::hex << e.status << std::dec << ' ' << e.data1
               << ' ' << e.data2 << " x" << e.extra << '}';
}

typedef std::vector<Midi> MidiList;

// The engine's note tuning event for a note, offset in octaves.
inline t_midi_event tuning_event(uint32_t time, int note, float offset)
{
    t_midi_event e{time, 0xF0, 0x80, (uint8_t)note, 0, 0};
    memcpy(&e.value, &offset, sizeof offset);
    return e;
}

struct MidiRig
{
    ModuleRig rig;
    t_module *source = nullptr;
    t_module *signalSource = nullptr; // feeds the inputs named in the constructor's mask
    t_module *dut = nullptr;
    t_module *sink = nullptr;
    t_midi_bus *bus = midi_bus_new();
    std::vector<std::vector<float>> signals; // per output, every rendered sample
    std::vector<MidiList> events;            // per output, every event below its block's end
    int rendered = 0;

    // Bit k - 1 of signalInputs feeds input k with a signal instead of events.
    explicit MidiRig(t_module *module, unsigned signalInputs = 0)
    {
        if (module == nullptr)
            return;
        source = rig.probe("source", 0, module->num_inputs, true);
        signalSource = rig.probe("signals", 0, module->num_inputs);
        dut = rig.add(module);
        sink = rig.probe("sink", module->num_outputs, 0);
        for (int k = 1; k <= module->num_inputs; ++k)
            module_connect((signalInputs >> (k - 1) & 1u) != 0 ? signalSource : source, k, dut, k);
        for (int k = 1; k <= module->num_outputs; ++k)
            module_connect(dut, k, sink, k);
        rig.assign();
        signals.resize((size_t)module->num_outputs);
        events.resize((size_t)module->num_outputs);
    }
    ~MidiRig() { midi_bus_free(bus); }
    MidiRig(const MidiRig &) = delete;
    MidiRig &operator=(const MidiRig &) = delete;

    // An event into input k of the module under test.
    void play(int k, const t_midi_event &e) { module_output_events(source, k)->insert(e); }
    void play(int k, uint32_t time, int status, int data1, int data2, int extra = 0)
    {
        play(k, t_midi_event{time, (uint8_t)status, (uint8_t)data1, (uint8_t)data2, (uint8_t)extra,
                             0});
    }
    // An event on the fake bus, handed over at the next block; the bus advances after each block
    // as a graph's does between sub-blocks.
    void busPlay(uint32_t time, int status, int data1, int data2)
    {
        bus->events.add(time, (uint8_t)status, (uint8_t)data1, (uint8_t)data2);
    }
    void set(int id, float value, int kind = MESSAGE_VALUE)
    {
        t_message message{};
        message.kind = kind;
        message.id = id;
        if (kind == MESSAGE_MIDI_INT)
            message.value.i = (int)value;
        else
            message.value.f = value;
        dut->set_parameter(dut, &message);
    }
    // One sub-block of n frames (at most 512), as a graph runs it: at a block start the bus first
    // when the module reads it, then the module, then the sink collects and the lists advance.
    void render(int n, bool idle = false, bool blockStart = true)
    {
        if (blockStart && dut->accepts_message(dut, SETUP_MIDI_IN) != 0)
            setup_send_midi_in(dut, bus, 0);
        if (idle)
            dut->process_idle(dut, n);
        else
            dut->process(dut, n);
        for (int k = 1; k <= dut->num_outputs; ++k)
        {
            const MidiEventList *list = module_input_events(sink, k);
            if (list == nullptr)
            {
                const float *x = module_input_buffer(sink, k);
                signals[(size_t)k - 1].insert(signals[(size_t)k - 1].end(), x, x + n);
                continue;
            }
            for (int64_t i = 0; i < list->size(); ++i)
            {
                const t_midi_event &e = list->eventAt(i);
                if (e.time < (uint32_t)n)
                    events[(size_t)k - 1].push_back(
                        {e.time + rendered, e.status, e.data1, e.data2, e.extra});
            }
        }
        signal_pool_advance(rig.pool, n);
        bus->events.advance((uint32_t)n);
        rendered += n;
    }
    // The buffer that feeds signal input k in the next sub-block.
    float *signal(int k) { return module_output(signalSource, k); }
    float at(int output, int sample) const { return signals[(size_t)output - 1][(size_t)sample]; }
};

// One block of 64 frames for run_midi_steps.
struct MidiStep
{
    std::vector<Midi> in;                             // into input 1, times from the first block
    std::vector<std::pair<int, float>> settings = {}; // plain values set before the block
};

// Runs the blocks and answers what each output brought, times counted from the first block.
inline std::vector<MidiList> run_midi_steps(t_module *module, const std::vector<MidiStep> &steps)
{
    MidiRig rig(module);
    for (const MidiStep &step : steps)
    {
        for (const auto &setting : step.settings)
            rig.set(setting.first, setting.second);
        for (const Midi &e : step.in)
            rig.play(1, e.time - (uint32_t)rig.rendered, e.status, e.data1, e.data2, e.extra);
        rig.render(64);
    }
    return rig.events;
}

inline std::vector<MidiList> run_midi_steps(module_creator creator,
                                            const std::vector<MidiStep> &steps)
{
    return run_midi_steps(creator("44100 1024 m"), steps);
}
