// Handles that let one module refer to another across blocks without trusting a raw pointer: a
// module of a kind enters a process-wide table while it lives, and a handle names its slot and
// the slot's generation. A handle is checked at each use, so a module that has gone (or whose
// slot now holds another) is never reached. Entering and leaving happen where modules are
// created and freed; lookups are lock-free and allocation-free, for the audio thread.
#pragma once

#include <stdint.h>

struct t_module;

typedef struct t_module_handle
{
    int32_t slot; // -1: no module
    uint32_t generation;
} t_module_handle;

#define LIVE_MODULE_SLOTS 8192

static const t_module_handle no_module_handle = {-1, 0};

// The module's slot, or -1 when the table is full (the module can then not be named). `kind` is
// any address the type owns, so that modules of other types never match.
int live_module_enter(t_module *m, const void *kind);
void live_module_leave(int slot);
// The handle of the live module of that kind whose private data (the bytes right after its
// record header) starts at `data`; no_module_handle when there is none.
t_module_handle live_module_find_by_data(const void *data, const void *kind);
// The module the handle names while it lives, else null.
t_module *live_module_get(t_module_handle handle, const void *kind);
