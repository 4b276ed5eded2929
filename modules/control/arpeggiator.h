// The keyboards' 16-step arpeggiator: collects the notes that leave the keyboard's hold tracker
// into a pool, steps through them in one of several orders, optionally over several octaves, on
// a free-running clock or on pulses of the keyboard's sync input, and writes the resulting note
// events into its own list, whose times are offsets from the block start.
#pragma once

#include "modules/control/note_hold.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

struct t_module;

typedef Parameter_T<LinearDriver, ParameterIntValue> t_arp_int_parameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_arp_rate_parameter;

enum
{
    ARP_STEP_PARAM = 120, // 120..135
    ARP_ACTIVE_PARAM = 136,
    ARP_LENGTH_PARAM = 137,
    ARP_OCTAVE_RANGE_PARAM = 138,
    ARP_OCTAVE_SPAN_PARAM = 139,
    ARP_NOTE_ORDER_PARAM = 140,
    ARP_SYNC_PARAM = 141,
    ARP_RATE_PARAM = 142,
    ARP_LATCH_PARAM = 143,
    ARP_USE_LONG_STEP_PARAM = 144,
    ARP_CURRENT_STEP_PARAM = 145
};

#define ARP_STEPS 16

typedef struct t_arpeggiator
{
    t_arp_int_parameter step[ARP_STEPS];
    t_arp_int_parameter length; // last step index
    t_arp_int_parameter octave_range;
    t_arp_int_parameter octave_span; // 1 adds octaves above the held notes, 0 below, 2 both
    t_arp_int_parameter note_order; // 0 up, 1 down, 2 up-down, 3 up-down repeating, 4 chord, 5 none
    t_arp_int_parameter sync;       // tempo division index; 0 free running
    t_arp_int_parameter latch;
    t_arp_rate_parameter rate; // steps per second
    t_arp_int_parameter use_long_step;
    t_arp_int_parameter active; // registered by the keyboard where its list wants it
    t_arp_int_parameter current_step;
    int pool[NOTE_COUNT]; // velocity of each note held for the arpeggiator, 0 = none
    int position;
    int selected_velocity;
    uint8_t note_ready;
    uint8_t direction; // 1 going up
    int pool_count;
    int pending_note; // note-on emitted, note-off still due; -1 none
    uint8_t chord_sounding[NOTE_COUNT];
    uint8_t latched_empty; // all keys were released while latched
    t_note_hold latch_tracker;
    int step_index;
    uint8_t edge;
    float tick_length, tick_counter, pulse_countdown;
    int out_count;
    int dropped;
    t_note_event out_events[NOTE_EVENTS];
    float sample_rate;
} t_arpeggiator;

// Constructs the parameter objects in place (the record is calloc'ed) and destroys them.
void arp_construct(t_arpeggiator *arp);
void arp_destroy(t_arpeggiator *arp);
// Initialises the parameters and the rest of the record and registers the parameters in the
// module's list: 120..135, 137, 138, 139, 140, 141, 143, 142, 144, 145, then "arp_active" (136)
// when with_active is set.
void arp_create_parameters(t_arpeggiator *arp, t_module *m, float sample_rate, bool with_active);
// One block. events: the keyboard's hold-tracker output with its read position; sync: the
// keyboard's input 1; start: the block's offset in the chunk; pedal: the channel's damper.
void arp_step(t_arpeggiator *arp, const t_note_event *events, int *index, int count,
              const float *sync, int start, int length, bool pedal);
void arp_next_note(t_arpeggiator *arp);
void arp_reset(t_arpeggiator *arp);
// The step to show: the step index while notes are in the pool, 16 otherwise.
int arp_shown_step(const t_arpeggiator *arp, bool active);
