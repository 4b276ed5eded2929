// The destinations of a MIDI modulation matrix, numbered from 1 in the order the graph script
// binds them (setup messages 20 to 23): per destination its modulator, the modulation gathered
// in one block and its scale. Numbers outside the list are ignored everywhere.
#pragma once

#include "modules/voice/Modulators.h"

#include <memory>
#include <stdarg.h>
#include <vector>

class MidiEventList;
struct t_midi_event;

class ModulationDestinations
{
public:
    // Kinds 20 to 22; kind 23 is bound without being announced.
    static bool announces(int kind);
    // Builds and appends the kind's modulator, taking over (and deleting) its payload record.
    // Answers 1 when a destination was appended; a null payload or another kind answers 0.
    int bind(int kind, va_list &args);

    int count() const { return (int)modulators.size(); }
    void clearPending();
    // Adds to destination t (1-based) and marks it touched.
    void add(int t, float contribution);
    float scale(int t) const { return scales[(size_t)t - 1]; }
    bool holds(int t) const { return t >= 1 && t <= count(); }
    // Every touched destination's modulator gets its total; `all` pushes untouched ones too.
    void push(bool all);

private:
    struct PendingModulation
    {
        bool touched;
        float total;
    };

    void append(std::shared_ptr<qel::Modulators> modulator, float scale);

    std::vector<std::shared_ptr<qel::Modulators>> modulators;
    std::vector<PendingModulation> pending;
    std::vector<float> scales;
};

// The source code of a MIDI event for a matrix source selection: controller number + 2 for a
// control change, 1 for channel pressure, 0 for anything else; `value` gets its data / 127.
int modulation_event_code(const t_midi_event &e, float &value);
// Scans the events before frame n: source d has heard[d] set and value[d] of the last event whose
// code equals selection[d] (0 selects nothing).
void scan_modulation_events(const MidiEventList *events, int numFrames, const int *selection,
                            int sources, bool *heard, float *value);
