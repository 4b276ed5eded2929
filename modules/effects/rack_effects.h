// The effect rack's 25 effects as data: what each is built from, how the rack wires it, its
// factory preset and the parameters that a slot's three macros and its sync choice drive.
// An effect whose module type is not built yet has no creator: a pass-through stands in for it.
#pragma once

#include "modular/SimpleSynth.h"

#define RACK_EFFECT_COUNT 25

enum RackWiring
{
    RACK_CLOCK_STEREO, // one module: clock output 1 on input 1, left on 2, right on 3
    RACK_CLOCK_FOUR,   // one module: clock outputs 1 and 3 on inputs 1 and 2, left 3, right 4
    RACK_STEREO,       // one module: left on input 1, right on 2
    RACK_CLOCK_PAIR,   // two voices: clock outputs 1 and 3 on inputs 1 and 2, the channel on 3
    RACK_AUDIO_PAIR    // two voices: the channel on input 1
};

enum
{
    RACK_MACRO_1,
    RACK_MACRO_2,
    RACK_MACRO_3,
    RACK_SYNC,
    RACK_TARGET_COUNT
};

struct RackEffect
{
    const char *name;       // instance name in the rack
    module_creator creator; // null for the delays (built on the rack's lines) and the unbuilt
    const char *arguments;  // creation-text arguments; null for none
    bool lentLines;         // a sync ping-pong delay on the rack's two lines
    RackWiring wiring;
    int targets[RACK_TARGET_COUNT]; // parameter ids; 0 for none
    const char *presetHead;         // "<type> <name> <version>"; null keeps the type's defaults
    const char *presetValues;       // "name value, name value, ..."
};

extern const RackEffect rackEffects[RACK_EFFECT_COUNT];
// The order the rack creates (and so lists) its effects in, and the order their presets load in.
extern const int rackCreationOrder[RACK_EFFECT_COUNT];
extern const int rackPresetOrder[RACK_EFFECT_COUNT - 1];
extern const char *const rackClockPresetHead;
extern const char *const rackClockPresetValues;

inline bool rack_wiring_is_pair(RackWiring wiring)
{
    return wiring == RACK_CLOCK_PAIR || wiring == RACK_AUDIO_PAIR;
}
