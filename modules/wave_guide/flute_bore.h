// The flute's bore run a block at a time: tube sections in series joined by tone-hole junctions,
// blown at the first section's left end and radiating at the last one's right end. Every position
// in a line moves one cell back per frame, so over a run of frames each line can be laid out as a
// straight stretch of floats in which no position ever wraps: after i frames a position addresses
// the slot it started on, minus i. One base pointer that moves back one slot per frame then
// reaches every position at a fixed offset, and the loop keeps no position of its own. A run
// copies the lines' cells into their stretches, steps its frames and copies the cells back, so the
// network is left exactly as stepping its elements one by one would leave it.
#pragma once

#include "modules/wave_guide/wave_guide_elements.h"

#include <stdint.h>

#define FLUTE_BORE_RUN 128 // frames per run; each stretch holds its line and this many slots more

// A position the elements keep in the record, with its place in its line relative to the line's
// first cell when the line was made (the left or stub write position is place 0).
typedef struct t_bore_position
{
    t_cell_float **where;
    int32_t line;
    int32_t place;
} t_bore_position;

typedef struct t_bore_line
{
    t_chained_list_float *cells;
    int32_t slot;  // stretch slot of place 0 at a run's start
    int32_t shift; // the cell that place 0 addresses at a run's start
} t_bore_line;

// Slots, at a run's start, of the cells one tone-hole junction reads and writes.
typedef struct t_bore_junction
{
    t_node *node;
    int32_t left_read;                 // the tube before it, right end; its write is the next slot
    int32_t right_read, right_write;   // the tube after it, left end
    int32_t open_read, open_write;     // the open stub; its far end is the stub's middle slot
    int32_t closed_read, closed_write; // the closed stub
    int32_t open_far, closed_far; // the stubs' middle slots (the far ends read the slot before)
} t_bore_junction;

typedef struct t_flute_bore
{
    t_bore_line *lines;
    int32_t line_count;
    t_bore_junction *junctions;
    int32_t junction_count;
    t_bore_position *positions;
    int32_t position_count;
    t_ending *ending;
    int32_t mouth_write, mouth_read; // the first tube's left end
    int32_t end_read;                // the last tube's right end; its write is the next slot
    float *memory; // the stretches, after FLUTE_BORE_RUN floats that keep slots - i inside it
    float *slots;
} t_flute_bore;

// The layout of a network whose elements form such a bore, with the mouth's write and read
// positions kept at *mouth_write and *mouth_read; null when they do not (other elements or steps)
// or when out of memory.
t_flute_bore *flute_bore_create(t_resonator *network, t_cell_float **mouth_write,
                                t_cell_float **mouth_read);
void flute_bore_free(t_flute_bore *bore);

// Reads the positions for a block: 0 when they have moved apart from the layout (the caller then
// steps the elements), else 1.
int flute_bore_begin(t_flute_bore *bore);
// A run of up to FLUTE_BORE_RUN frames: the cells into the stretches before, back after n frames.
void flute_bore_fill(t_flute_bore *bore);
void flute_bore_drain(t_flute_bore *bore, int n);
// The record's positions where the block has left them.
void flute_bore_end(t_flute_bore *bore);

// One frame of the bore on the stretches, s being the slots moved back by the frames run so far;
// the mouth has written its slot.
inline void flute_bore_step(const t_flute_bore *bore, float *s)
{
    for (int32_t k = 0; k < bore->junction_count; ++k)
    {
        const t_bore_junction *j = &bore->junctions[k];
        chimney_scatter(j->node, &s[j->left_read], &s[j->left_read + 1], &s[j->right_read],
                        &s[j->right_write], &s[j->open_read], &s[j->open_write],
                        &s[j->open_far - 1], &s[j->open_far], &s[j->closed_read],
                        &s[j->closed_write], &s[j->closed_far - 1], &s[j->closed_far]);
    }
    t_ending *e = bore->ending;
    s[bore->end_read + 1] =
        radiation_reflect(s[bore->end_read], &e->x1, &e->y1, e->coef_a, e->coef_b);
}
