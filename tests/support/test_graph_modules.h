// Callback-based module types for graph-host tests, registered in a type repository under
// "test_node" and "test_group", and an allocation-free trace of every engine call they receive.
//   test_node: "%d %d %d %d %f %d %d %63s": rate, buffer size, inputs, outputs, value, MIDI
//   channel (0: takes no MIDI), NODE_* flags, name. Each output carries value (parameter 1,
//   "value") plus input 1; with NODE_AUDIO_OUT inputs 1 and 2 go to the graph's output pair.
//   test_group: "%d %d %d %63s": a container of that many test_node children named <name>.<k>.
#pragma once

#include "modular/CTypeRepository.h"
#include "modular/SimpleSynth.h"
#include "modular/wires.h"
#include "parameters/DirectParameter.h"

#include <functional>
#include <stdlib.h>
#include <string>
#include <vector>

enum
{
    NODE_AUDIO_OUT = 1,
    NODE_AUDIO_IN = 2,
    NODE_HOST_SYNC = 4,
    NODE_IDLE = 8,        // has process_idle
    NODE_NO_PROCESS = 16, // process slot left empty
    NODE_SET_DATA = 32,
    NODE_TIME_SAVER = 64 // accepts cpu_time_saver: the saver becomes the module's own
};

struct TraceEntry
{
    char what; // p process, i idle, r reset, o/a/m/s/t setup kinds 3/2/0/8/7, d set_data, x
               // destroy, v set_parameter, l load_state, B/S/E/K/A the host's hooks
    int index; // module index, or the frame count of a hook
    int n;     // frames, message kind, or 0
};

struct Trace
{
    static const int CAPACITY = 16384;
    TraceEntry entries[CAPACITY];
    int count = 0;

    void clear() { count = 0; }
    void add(char what, int index, int n)
    {
        if (count < CAPACITY)
            entries[count++] = TraceEntry{what, index, n};
    }
    // "p600:512" per entry of the given kinds, in order.
    std::vector<std::string> list(const char *kinds) const;
    int countOf(char what, int index = -1) const;
};

inline Trace trace;

typedef struct t_test_node
{
    t_module module;
    DirectParameter *value;
    int midi_channel;
    int flags;
    t_output_pair destination; // advanced through the block as the sub-blocks are written
    t_midi_bus *bus;
    void *source; // the AudioInSource or sync port last handed over
    t_message last_message;
    bool echo_seen; // the host's echo flag as it stood during the last set_parameter
} t_test_node;

t_module *create_test_node(const char *text);
t_module *create_test_group(const char *text);
// Registers both types in a category "Test".
void register_test_types(CTypeRepository &repository);

// The synth whose content a test builds; its hooks are traced.
class TestSynth : public SimpleSynth
{
public:
    explicit TestSynth(std::function<bool(TestSynth &)> newBuild, const char *name = "ls")
        : SimpleSynth(name),
          build(std::move(newBuild))
    {
        register_test_types(repository);
    }
    ~TestSynth() override { teardown(); }

    bool buildContent() override { return build ? build(*this) : true; }
    void beginBlock(t_midi_bus *bus, t_output_pair *outputs, int n) override;
    void beginSubBlock(t_midi_bus *bus, t_output_pair *outputs, int n) override;
    void endSubBlock(t_midi_bus *bus, t_output_pair *outputs, int n) override;
    void endBlock(t_midi_bus *bus) override;
    void afterRender(t_midi_bus *bus, t_output_pair *outputs, int n) override;
    // add / addPoly by type name through the repository; null for an unknown type.
    t_module *addType(const char *name, const char *type, const char *arguments, bool poly = false);

    CTypeRepository repository;
    std::function<bool(TestSynth &)> build;
};

// A plain value (message kind 7) into a module's set_parameter slot.
inline void send_plain_value(t_module *m, int id, float value)
{
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = id;
    message.value.f = value;
    m->set_parameter(m, &message);
}

// A MIDI-scale integer (a choice index) into a module's set_parameter slot.
inline void send_midi_value(t_module *m, int id, int value)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = id;
    message.value.i = value;
    m->set_parameter(m, &message);
}

// A node's creation arguments: inputs, outputs, value, MIDI channel, flags.
std::string node_args(int inputs, int outputs, float value = 0.0f, int channel = 0, int flags = 0);
// The module state text of the whole graph, as a save writes it.
std::string graph_state_text(SimpleSynth &synth);
