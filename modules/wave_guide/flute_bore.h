// The flute's bore run a block at a time: tube sections in series joined by tone-hole junctions,
// blown at the first section's left end and radiating at the last one's right end. Every position
// in a line moves one cell back per frame, so over a run of frames a line can be laid out as
// straight stretches in which no position ever wraps: after i frames a position addresses the
// slot it started on, minus i. A line's cells carry two waves, the first half of its places the
// one leaving the left end and the second half the one leaving the right end; each half is a
// column of a matrix whose rows are slots, the columns of one kind of line (tubes' first halves,
// open stubs' second halves, ...) side by side in junction order. One base pointer that moves
// back one row per frame then reaches every position at a fixed offset, and four junctions read
// their stubs and write their cells as four neighbouring floats. A block copies the lines' cells
// into the matrix, steps its runs, moving up between them the rows the next run reads, and copies
// the cells back, so the network is left exactly as stepping its elements one by one would leave
// it.
#pragma once

#include "modules/wave_guide/wave_guide_elements.h"

#include <stdint.h>
#include <string.h>

#define FLUTE_BORE_RUN   256 // frames per run; the matrix has this many rows below a run
#define FLUTE_BORE_LANES 4   // junctions scattered together

// A position the elements keep in the record, with its place in its line relative to the line's
// first cell when the line was made (the left or stub write position is place 0).
typedef struct t_bore_position
{
    t_cell_float **where;
    // Where the last block's end left it, null before the first end; the first position's also
    // from a begin that works the lines' shifts out anew until the next end.
    t_cell_float *ended_at;
    int32_t line;
    int32_t place;
} t_bore_position;

typedef struct t_bore_line
{
    t_chained_list_float *cells;
    int32_t first, second; // columns of places [0, count / 2] and [count / 2, count)
    int32_t shift;         // the cell that place 0 addresses at a run's start
} t_bore_line;

typedef float t_bore_lanes __attribute__((vector_size(4 * FLUTE_BORE_LANES)));

inline t_bore_lanes bore_load(const float *from)
{
    t_bore_lanes v;
    memcpy(&v, from, sizeof v);
    return v;
}

inline void bore_store(float *to, t_bore_lanes v)
{
    memcpy(to, &v, sizeof v);
}

// Four neighbouring tone-hole junctions: their nodes' coefficients and far-end states, copied in
// for a block, and the offsets from a frame's base of the cells each reads and writes.
typedef struct t_bore_group
{
    t_bore_lanes coef_left, coef_right, coef_open, coef_closed;
    t_bore_lanes gain_open, gain_closed, coef_a, coef_b;
    t_bore_lanes x1, y1;
    int32_t left_read[FLUTE_BORE_LANES], left_write[FLUTE_BORE_LANES];   // the tube before
    int32_t right_read[FLUTE_BORE_LANES], right_write[FLUTE_BORE_LANES]; // the tube after
    int32_t open_read[FLUTE_BORE_LANES], open_write[FLUTE_BORE_LANES];
    int32_t open_before[FLUTE_BORE_LANES], open_far[FLUTE_BORE_LANES]; // the far end's read, write
    int32_t closed_read[FLUTE_BORE_LANES], closed_write[FLUTE_BORE_LANES];
    int32_t closed_before[FLUTE_BORE_LANES], closed_far[FLUTE_BORE_LANES];
    t_node *node[FLUTE_BORE_LANES];
} t_bore_group;

typedef struct t_flute_bore
{
    t_bore_line *lines;
    int32_t line_count;
    t_bore_group *groups;
    int32_t junction_count;
    // Whether the bore is laid out as the flute's of three groups, whose four junctions of each
    // group scatter at once: decided with the layout, which no block changes.
    int32_t flute_groups;
    t_bore_position *positions;
    int32_t position_count;
    t_ending *ending;
    int32_t mouth_write, mouth_read; // the first tube's left end
    int32_t end_read, end_write;     // the last tube's right end
    // Frames that the mouth may run before the bore steps them: a frame's read at the mouth
    // waits on no bore step of these frames, and the bore reads the mouth's cells only from
    // frames it has reached.
    int32_t ahead;
    int32_t width; // floats per row
    int32_t rows;  // rows of the longest half line but the mouth tube's
    float *memory;
    float *top; // the base of a run's first frame, FLUTE_BORE_RUN rows into the memory
} t_flute_bore;

// The layout of a network whose elements form such a bore, with the mouth's write and read
// positions kept at *mouth_write and *mouth_read; null when they do not (other elements or steps)
// or when out of memory.
t_flute_bore *flute_bore_create(t_resonator *network, t_cell_float **mouth_write,
                                t_cell_float **mouth_read);
void flute_bore_free(t_flute_bore *bore);

// Reads the positions and the junctions' coefficients and states for a block: 0 when the
// positions have moved apart from the layout (the caller then steps the elements), else 1.
int flute_bore_begin(t_flute_bore *bore);
// The junctions' coefficients again, after a cross-fade has moved them.
void flute_bore_load_coefficients(t_flute_bore *bore);
// Runs of up to FLUTE_BORE_RUN frames: the cells into the matrix before the first, the rows
// that the next run reads up to its first frame after a run of n frames, the cells back after
// the last.
void flute_bore_fill(t_flute_bore *bore);
void flute_bore_carry(t_flute_bore *bore, int n);
void flute_bore_drain(t_flute_bore *bore, int n);
// The record's positions and the junctions' states where the block has left them.
void flute_bore_end(t_flute_bore *bore);

inline float *flute_bore_frame(const t_flute_bore *bore, int i)
{
    return bore->top - (intptr_t)i * bore->width;
}

// Frames i to i + n - 1 of a run, the mouth having written its cells of them; n is at most
// bore->ahead. Each junction scatters as chimney_scatter does; in the flute's groups four at once,
// their reads taken before their writes.
void flute_bore_steps(t_flute_bore *bore, int i, int n);
