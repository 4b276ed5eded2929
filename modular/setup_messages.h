// Setup messages: the kinds a graph sends through a module's handle_message, what travels after
// the kind, and one reader per payload for the receiving side. Receivers call the reader once,
// between va_start(args, kind) and va_end(args); senders pass exactly the types named here.
#pragma once

#include <stdarg.h>
#include <stdint.h>

struct t_module;
struct t_midi_bus;
struct t_time_saver;
struct t_wake_link;
class AudioInSource;
class CSyncInputPort;

// Kinds, numbered as the graphs' capability names are numbered.
enum
{
    SETUP_MIDI_IN = 0, // (t_midi_bus *bus or null, int time); accepts: 1-based channel
    SETUP_MIDI_OUT = 1,
    SETUP_AUDIO_IN = 2,   // (AudioInSource *source), null allowed
    SETUP_AUDIO_OUT = 3,  // (t_output_pair *pair), null for a block without outputs
    SETUP_AUDIO_SEND = 4, // (t_output_pair *pair)
    SETUP_START_STOP_SEND = 5,
    SETUP_POLY_CPU_TIME_SAVER = 6, // (t_wake_link *link): the voice link and its savers
    SETUP_CPU_TIME_SAVER = 7,      // (t_time_saver *saver), null allowed
    SETUP_HOST_SYNC = 8,           // (CSyncInputPort *port): the graph's sync input
    SETUP_VIRTUAL_SYNC_INPUT = 9,
    SETUP_MASTER_FILTER = 10,
    SETUP_WRAPPED_EFFECTS = 11,
    SETUP_CAN_STOP_VOICE = 12,
    SETUP_WAKE_UP = 13,
    SETUP_WRAP_MODULE = 14,
    SETUP_WRAP_PRESET = 15,
    SETUP_MODULE_PROXY_DECLARATION = 16,
    SETUP_POINTER = 17,
    SETUP_MODULE_MODE = 18,
    SETUP_DATA_BUFFER = 19,
    SETUP_PROXY_MODULATOR = 20,
    SETUP_PROXY_POLY_MODULATOR = 21,
    SETUP_PROXY_MULTI_MODULATOR = 22,
    SETUP_PROXY_MIXED_MODULATOR = 23,
    SETUP_MULTI_POINTER = 24,
    SETUP_KIND_COUNT = 25
};

// Kind 0: the graph's MIDI bus and the time of the block start (always 0 from the graph hosts).
typedef struct t_midi_in_setup
{
    t_midi_bus *bus;
    int32_t time;
} t_midi_in_setup;

// Kinds 3 and 4: where a module writes the graph's left and right output. The hosts hand the
// start of the block's buffers before every block; at most 512 frames follow per sub-block.
typedef struct t_output_pair
{
    float *left;
    float *right;
} t_output_pair;

// Kind 24: module records collected by the sender in one block from setup_module_list_new. A
// receiver that takes the message (answers 1) keeps a copy of the records and frees the block;
// on any other answer the sender frees it. The modules stay the graph's.
typedef struct t_module_pointer_list
{
    int32_t count;
    t_module **modules; // count entries, inside the same block
} t_module_pointer_list;

// A list of count null entries (none for count 0 or less); null when out of memory.
t_module_pointer_list *setup_module_list_new(int count);
void setup_module_list_free(t_module_pointer_list *list);

// Senders: handle_message of the kind with its payload; each answers the module's reply (0 for a
// null module).
int setup_send_midi_in(t_module *m, t_midi_bus *bus, int time);
int setup_send_audio_in(t_module *m, AudioInSource *source);
int setup_send_output_pair(t_module *m, int kind, t_output_pair *pair); // kinds 3 and 4
int setup_send_poly_time_saver(t_module *m, t_wake_link *link);
int setup_send_time_saver(t_module *m, t_time_saver *saver);
int setup_send_host_sync(t_module *m, CSyncInputPort *port);
int setup_send_multi_pointer(t_module *m, t_module_pointer_list *list);
// accepts_message of the kind; 0 for a null module.
int setup_accepts(t_module *m, int kind);

// Readers.
inline t_midi_in_setup setup_read_midi_in(va_list args)
{
    t_midi_in_setup setup;
    setup.bus = va_arg(args, t_midi_bus *);
    setup.time = va_arg(args, int);
    return setup;
}

inline AudioInSource *setup_read_audio_in(va_list args)
{
    return va_arg(args, AudioInSource *);
}

// Kinds 3 and 4.
inline t_output_pair *setup_read_output_pair(va_list args)
{
    return va_arg(args, t_output_pair *);
}

inline t_wake_link *setup_read_poly_time_saver(va_list args)
{
    return va_arg(args, t_wake_link *);
}

inline t_time_saver *setup_read_time_saver(va_list args)
{
    return va_arg(args, t_time_saver *);
}

inline CSyncInputPort *setup_read_host_sync(va_list args)
{
    return va_arg(args, CSyncInputPort *);
}

inline t_module_pointer_list *setup_read_multi_pointer(va_list args)
{
    return va_arg(args, t_module_pointer_list *);
}
