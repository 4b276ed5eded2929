// Setup messages: the kinds a graph sends through a module's handle_message, what travels after
// the kind, and one reader per payload for the receiving side. Receivers call the reader once,
// between va_start(args, kind) and va_end(args); senders pass exactly the types named here.
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <vector>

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
    SETUP_MASTER_FILTER = 10, // (void *filter)
    SETUP_WRAPPED_EFFECTS = 11,
    SETUP_CAN_STOP_VOICE = 12,
    SETUP_WAKE_UP = 13,
    SETUP_WRAP_MODULE = 14,
    SETUP_WRAP_PRESET = 15,
    SETUP_MODULE_PROXY_DECLARATION = 16, // (t_module *module, int id)
    SETUP_POINTER = 17,                  // (void *pointer)
    SETUP_MODULE_MODE = 18,              // (const char *text)
    SETUP_DATA_BUFFER = 19,              // (const char *bytes, uint32_t length)
    SETUP_PROXY_MODULATOR = 20,          // (t_module *module, int id, double value)
    SETUP_PROXY_POLY_MODULATOR = 21,     // (t_poly_modulator *record, double value)
    SETUP_PROXY_MULTI_MODULATOR = 22,    // (t_multi_modulator *record)
    SETUP_PROXY_MIXED_MODULATOR = 23,    // (t_mixed_modulator_list *list)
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

// Kind 21: the voices of one module in voice order and the parameter they modulate. Kinds 21 to
// 23 follow kind 24's rule: a receiver that takes the message (answers 1) owns the record and
// deletes it; on any other answer the sender deletes it.
typedef struct t_poly_modulator
{
    std::vector<t_module *> modules;
    int32_t id;
} t_poly_modulator;

// Kind 22: one module, parameter id and range per entry, in the script's order.
typedef struct t_multi_modulator
{
    std::vector<t_module *> modules;
    std::vector<int32_t> ids;
    std::vector<float> ranges;
} t_multi_modulator;

// Kind 23: per entry a module with its voices, a parameter id and a range.
typedef struct t_mixed_modulator_entry
{
    std::vector<t_module *> modules;
    int32_t id;
    float range;
} t_mixed_modulator_entry;
typedef std::vector<t_mixed_modulator_entry> t_mixed_modulator_list;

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
// Kind 10: the private data of the filter module (what follows its record).
int setup_send_master_filter(t_module *m, void *filter);
// Kinds 16 and 20: a module and one of its parameter ids (and the modulation value).
int setup_send_proxy_declaration(t_module *m, t_module *module, int id);
int setup_send_proxy_modulator(t_module *m, t_module *module, int id, double value);
// Kind 17: a pointer whose meaning the receiving type knows (a module record, a record of its
// own).
int setup_send_pointer(t_module *m, void *pointer);
// Kind 18: a text.
int setup_send_module_mode(t_module *m, const char *text);
// Kind 19: bytes and their count (any bytes, not zero-terminated).
int setup_send_data_buffer(t_module *m, const char *bytes, uint32_t length);
int setup_send_proxy_poly_modulator(t_module *m, t_poly_modulator *record, double value);
int setup_send_proxy_multi_modulator(t_module *m, t_multi_modulator *record);
int setup_send_proxy_mixed_modulator(t_module *m, t_mixed_modulator_list *list);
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

// Kind 5: the buffer a start/stop gate is copied into. Kind 9: the three buffers a transport's
// clock, run gate and reset outputs are repeated from; a null buffer reads as silence.
typedef struct t_sync_sources
{
    const float *clock;
    const float *start_stop;
    const float *reset;
} t_sync_sources;

int setup_send_start_stop_target(t_module *m, float *target);
int setup_send_sync_sources(t_module *m, const t_sync_sources *sources);

inline float *setup_read_start_stop_target(va_list args)
{
    return va_arg(args, float *);
}

inline t_sync_sources setup_read_sync_sources(va_list args)
{
    t_sync_sources sources;
    sources.clock = va_arg(args, const float *);
    sources.start_stop = va_arg(args, const float *);
    sources.reset = va_arg(args, const float *);
    return sources;
}

inline t_module_pointer_list *setup_read_multi_pointer(va_list args)
{
    return va_arg(args, t_module_pointer_list *);
}

inline void *setup_read_master_filter(va_list args)
{
    return va_arg(args, void *);
}

typedef struct t_proxy_setup
{
    t_module *module;
    int32_t id;
    double value; // kind 20 only
} t_proxy_setup;

inline t_proxy_setup setup_read_proxy_declaration(va_list args)
{
    t_proxy_setup setup;
    setup.module = va_arg(args, t_module *);
    setup.id = va_arg(args, int);
    setup.value = 0.0;
    return setup;
}

inline t_proxy_setup setup_read_proxy_modulator(va_list args)
{
    t_proxy_setup setup = setup_read_proxy_declaration(args);
    setup.value = va_arg(args, double);
    return setup;
}

inline void *setup_read_pointer(va_list args)
{
    return va_arg(args, void *);
}

struct lua_State;
class CTypeRepository;
class QelDSPInterface;

// Kind 17 to a "qel_dsp_interface_module": the engine it is to make (addSubSynth). The receiver
// takes only a record its sender has registered as live for the length of the call.
typedef struct t_sub_synth_setup
{
    const char *name; // the sub-synth type
    QelDSPInterface *(*factory)(const char *creationText, lua_State *L,
                                CTypeRepository *repository);
    void (*destroy)(QelDSPInterface *engine);
    const char *creation_text;
    lua_State *L;
    CTypeRepository *repository;
} t_sub_synth_setup;

inline const char *setup_read_module_mode(va_list args)
{
    return va_arg(args, const char *);
}

typedef struct t_data_buffer_setup
{
    const char *bytes;
    uint32_t length;
} t_data_buffer_setup;

inline t_data_buffer_setup setup_read_data_buffer(va_list args)
{
    t_data_buffer_setup setup;
    setup.bytes = va_arg(args, const char *);
    setup.length = va_arg(args, uint32_t);
    return setup;
}

typedef struct t_poly_modulator_setup
{
    t_poly_modulator *record;
    double value;
} t_poly_modulator_setup;

inline t_poly_modulator_setup setup_read_proxy_poly_modulator(va_list args)
{
    t_poly_modulator_setup setup;
    setup.record = va_arg(args, t_poly_modulator *);
    setup.value = va_arg(args, double);
    return setup;
}

inline t_multi_modulator *setup_read_proxy_multi_modulator(va_list args)
{
    return va_arg(args, t_multi_modulator *);
}

inline t_mixed_modulator_list *setup_read_proxy_mixed_modulator(va_list args)
{
    return va_arg(args, t_mixed_modulator_list *);
}
