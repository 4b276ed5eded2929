// A module's large zero-filled memory: a block of floats reserved from the system, untouched (and
// holding no memory) until written, with the marks of the pages written since it was last
// cleared, so a clear writes zeros over those pages alone. Init and free allocate and belong to
// creation and destruction; marking, clearing and bringing in are bounded and fit for the audio
// thread.
#pragma once

#include "modules/dsp/written_pages.h"
#include "platform/page_prefault.h"

#include <stddef.h>

typedef struct t_zeroed_block
{
    float *data; // `floats` floats, zeros where nothing was written
    size_t floats;
    t_written_pages written; // mark what the module writes, with written_pages_mark(_ring)
    int in_step;             // lines written at the same positions, the marks covering the first
    t_page_prefault ahead;   // the block, listed for a worker to bring in
    bool asked;              // zeroed_block_bring_in has asked for it
} t_zeroed_block;

// False when memory runs out, with nothing left to free.
bool zeroed_block_init(t_zeroed_block *b, size_t floats);
// A block of `count` lines of `line_floats` floats one after another: *lines[k] is set to line k.
bool zeroed_block_init_lines(t_zeroed_block *b, size_t line_floats, float **const *lines,
                             int count);
// The same, for lines written at the same positions: the marks cover line 0 and stand for all,
// and a clear empties those pages in each line.
bool zeroed_block_init_lines_in_step(t_zeroed_block *b, size_t line_floats, float **const *lines,
                                     int count);
// Releases the block at once; a block never initialised (all zeros) is ignored.
void zeroed_block_free(t_zeroed_block *b);
void zeroed_block_clear(t_zeroed_block *b);

// For a module that writes all of its block as it runs: the first call asks a worker to bring the
// whole block in, so the writes that follow take no page fault; later calls test a flag.
static inline void zeroed_block_bring_in(t_zeroed_block *b)
{
    if (b->asked)
        return;
    b->asked = true;
    page_prefault_request(&b->ahead);
}
