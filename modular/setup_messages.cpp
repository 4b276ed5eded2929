/*
 * Sends a module its setup data through its variadic handle_message, one typed function per
 * payload, so that argument types are fixed here and not at the call sites. The types matter
 * because the receiver's setup_read_ functions pull the same types back out in the same order, and
 * nothing checks a mismatch. A null module answers 0 without a call, otherwise the module's reply
 * comes back unchanged. For payloads with an ownership rule the caller has to look at that reply,
 * since nothing is freed here after sending.
 */
#include "modular/setup_messages.h"

#include "modular/module.h"

#include <stdlib.h>

int setup_send_midi_in(t_module *m, t_midi_bus *bus, int time)
{
    return m != nullptr ? m->handle_message(m, SETUP_MIDI_IN, bus, time) : 0;
}

int setup_send_audio_in(t_module *m, AudioInSource *source)
{
    return m != nullptr ? m->handle_message(m, SETUP_AUDIO_IN, source) : 0;
}

// One sender serves both output kinds because they share a payload and a reader; the kind goes
// through unchecked.
int setup_send_output_pair(t_module *m, int kind, t_output_pair *pair)
{
    return m != nullptr ? m->handle_message(m, kind, pair) : 0;
}

int setup_send_poly_time_saver(t_module *m, t_wake_link *link)
{
    return m != nullptr ? m->handle_message(m, SETUP_POLY_CPU_TIME_SAVER, link) : 0;
}

int setup_send_time_saver(t_module *m, t_time_saver *saver)
{
    return m != nullptr ? m->handle_message(m, SETUP_CPU_TIME_SAVER, saver) : 0;
}

int setup_send_host_sync(t_module *m, CSyncInputPort *port)
{
    return m != nullptr ? m->handle_message(m, SETUP_HOST_SYNC, port) : 0;
}

int setup_send_start_stop_target(t_module *m, float *target)
{
    return m != nullptr ? m->handle_message(m, SETUP_START_STOP_SEND, target) : 0;
}

int setup_send_sync_sources(t_module *m, const t_sync_sources *sources)
{
    // A null record sends nothing. A null pointer inside it is still sent, and the three go as
    // separate arguments because the reader takes them one by one.
    if (m == nullptr || sources == nullptr)
        return 0;
    return m->handle_message(m, SETUP_VIRTUAL_SYNC_INPUT, sources->clock, sources->start_stop,
                             sources->reset);
}

int setup_send_multi_pointer(t_module *m, t_module_pointer_list *list)
{
    return m != nullptr ? m->handle_message(m, SETUP_MULTI_POINTER, list) : 0;
}

int setup_send_master_filter(t_module *m, void *filter)
{
    return m != nullptr ? m->handle_message(m, SETUP_MASTER_FILTER, filter) : 0;
}

int setup_send_proxy_declaration(t_module *m, t_module *module, int id)
{
    return m != nullptr ? m->handle_message(m, SETUP_MODULE_PROXY_DECLARATION, module, id) : 0;
}

int setup_send_proxy_modulator(t_module *m, t_module *module, int id, double value)
{
    return m != nullptr ? m->handle_message(m, SETUP_PROXY_MODULATOR, module, id, value) : 0;
}

int setup_send_pointer(t_module *m, void *pointer)
{
    return m != nullptr ? m->handle_message(m, SETUP_POINTER, pointer) : 0;
}

int setup_send_module_mode(t_module *m, const char *text)
{
    return m != nullptr ? m->handle_message(m, SETUP_MODULE_MODE, text) : 0;
}

int setup_send_data_buffer(t_module *m, const char *bytes, uint32_t length)
{
    return m != nullptr ? m->handle_message(m, SETUP_DATA_BUFFER, bytes, length) : 0;
}

int setup_send_proxy_poly_modulator(t_module *m, t_poly_modulator *record, double value)
{
    return m != nullptr ? m->handle_message(m, SETUP_PROXY_POLY_MODULATOR, record, value) : 0;
}

int setup_send_proxy_multi_modulator(t_module *m, t_multi_modulator *record)
{
    return m != nullptr ? m->handle_message(m, SETUP_PROXY_MULTI_MODULATOR, record) : 0;
}

int setup_send_proxy_mixed_modulator(t_module *m, t_mixed_modulator_list *list)
{
    return m != nullptr ? m->handle_message(m, SETUP_PROXY_MIXED_MODULATOR, list) : 0;
}

// Header and pointer array share one block, so one free releases both. With 8-byte pointers and
// count 3 that is 16 + 24 = 40 bytes, the array starting at byte 16; calloc makes the entries
// null.
t_module_pointer_list *setup_module_list_new(int count)
{
    if (count < 0)
        count = 0;
    const size_t size = sizeof(t_module_pointer_list) + (size_t)count * sizeof(t_module *);
    auto *list = (t_module_pointer_list *)calloc(1, size);
    if (list == nullptr)
        return nullptr;
    list->count = count;
    list->modules = (t_module **)(list + 1);
    return list;
}

// Releases the list and its array together; the modules it points to are untouched.
void setup_module_list_free(t_module_pointer_list *list)
{
    free(list);
}

int setup_accepts(t_module *m, int kind)
{
    return m != nullptr ? m->accepts_message(m, kind) : 0;
}
