// One gate of the gate sequencers: fired at its trigger point within a step, it stays high for
// 30 pulses or for the rest of a longer gate still running.
#pragma once

#include "modules/control/sequencer_engine.h"
#include "parameters/parameter_math.h"

typedef struct t_seq_gate
{
    float counter; // pulses since the last trigger
    float length;  // pulses it stays high
    float output;
} t_seq_gate;

// The pulse a step's gate fires at: its delay, and on odd steps the swing, in pulses. A point of
// 60 or more is never reached.
static inline int seq_trigger_point(const t_seq_transport *t, float delay)
{
    const float swing = (t->step & 1) != 0 ? 60.0f * t->swing : 0.0f;
    return parameter_math::truncToInt(60.0f * delay + swing);
}

// Every pulse of the step: a running gate counts, an expired one falls.
static inline void seq_gate_count(t_seq_gate *g)
{
    if (g->counter < g->length)
        g->counter += 1.0f;
    else
        g->output = 0.0f;
}

// A new gate lasts at least the rest of the one still running.
static inline void seq_gate_fire_for(t_seq_gate *g, int gate, float pulses)
{
    if (gate != 1)
        return;
    g->output = 1.0f;
    const float rest = g->length - g->counter;
    g->length = rest > pulses ? rest : pulses;
    g->counter = 1.0f;
}

static inline void seq_gate_fire(t_seq_gate *g, int gate)
{
    seq_gate_fire_for(g, gate, 30.0f);
}

static inline void seq_gate_clear(t_seq_gate *g)
{
    g->counter = g->length = g->output = 0.0f;
}
