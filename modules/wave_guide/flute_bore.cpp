// Layout of the flute's bore as a matrix of slots, the copies between cells and matrix, and the
// junctions' scattering over a stretch of frames on it. The matrix holds FLUTE_BORE_RUN rows
// below a run's first frame and the longest half line's rows from it up: over a run every
// position moves down at most that far, and the carry after a full run reads its rows from the
// frame after the run's last. Each half line has a writer at its row 0 (place 0 for the first
// half, place count / 2 for the second), which in the frame order writes a row below the start
// before anything reads it, so a column read at any frame gives what the line's cell would hold.
#include "modules/wave_guide/flute_bore.h"

#include <algorithm>
#include <stdlib.h>
#include <string.h>

namespace
{
// Whether the cell is one of the line's (addresses compared as numbers, the arrays being apart).
bool holds(const t_chained_list_float *line, const t_cell_float *cell)
{
    const uintptr_t first = (uintptr_t)line->cells, at = (uintptr_t)cell;
    return at >= first && at < first + sizeof(t_cell_float) * (size_t)line->count;
}

// The line of the network whose cells hold the cell, or null.
t_chained_list_float *line_of(const t_resonator *r, const t_cell_float *cell)
{
    for (int32_t k = 0; k < r->cylinder_count; ++k)
    {
        t_chained_list_float *lines[3] = {r->cylinders[k].line, r->cylinders[k].chimney_open,
                                          r->cylinders[k].chimney_closed};
        for (t_chained_list_float *line : lines)
            if (line != nullptr && holds(line, cell))
                return line;
    }
    return nullptr;
}

int32_t wrap(int32_t cell, int32_t count)
{
    const int32_t k = cell % count;
    return k < 0 ? k + count : k;
}

// The same for a cell in [0, 2 count).
int32_t wrap_once(int32_t cell, int32_t count)
{
    return cell < count ? cell : cell - count;
}

struct Layout
{
    t_flute_bore *bore;
    const t_resonator *r;
    int32_t tubes, stubs; // columns per half of a tube, of a stub
    int32_t rows = 0;

    // The index of the line holding the cell, appended when it is new and fresh is set, its
    // halves in the columns of kind (0 tubes, 1 open stubs, 2 closed stubs) at index; -1 when the
    // cell lies in no line, or a fresh line is already laid out, or a known one is not.
    int32_t line(const t_cell_float *cell, bool fresh, int32_t kind = 0, int32_t index = 0)
    {
        t_chained_list_float *cells = cell != nullptr ? line_of(r, cell) : nullptr;
        if (cells == nullptr || cells->count < 2)
            return -1;
        for (int32_t k = 0; k < bore->line_count; ++k)
            if (bore->lines[k].cells == cells)
                return fresh ? -1 : k;
        if (!fresh)
            return -1;
        t_bore_line *l = &bore->lines[bore->line_count];
        l->cells = cells;
        const int32_t band = kind == 0 ? tubes : stubs;
        l->first = (kind == 0 ? 0 : 2 * tubes + 2 * (kind - 1) * stubs) + index;
        l->second = l->first + band;
        l->shift = 0;
        const int32_t half = cells->count / 2, need = std::max(half + 1, cells->count - half);
        rows = std::max(rows, need);
        if (bore->line_count > 0)
            bore->rows = std::max(bore->rows, need);
        return bore->line_count++;
    }
    int32_t count(int32_t line) const { return bore->lines[line].cells->count; }
    // The offset from a run's first frame of a place.
    int32_t offset(int32_t line, int32_t place) const
    {
        const t_bore_line *l = &bore->lines[line];
        const int32_t half = count(line) / 2;
        return place < half ? place * bore->width + l->first
                            : (place - half) * bore->width + l->second;
    }
    // The same, recording the position that stands there.
    int32_t place(t_cell_float **where, int32_t line, int32_t place)
    {
        bore->positions[bore->position_count++] = {where, nullptr, line, place};
        return offset(line, place);
    }
    // A line's ends: the left one's read and write places, the right one's read and write. In a
    // line of two cells the left end reads back what it wrote a frame before, the one place of
    // the first half having moved on into the second.
    int32_t left_read(t_cell_float **where, int32_t l)
    {
        const int32_t at = place(where, l, count(l) - 1);
        return count(l) == 2 ? bore->width + bore->lines[l].first : at;
    }
    int32_t right_read(t_cell_float **where, int32_t l)
    {
        return place(where, l, count(l) / 2 - 1);
    }
    int32_t right_write(t_cell_float **where, int32_t l) { return place(where, l, count(l) / 2); }
};

// The offsets of a group's cells that its lanes read and write side by side.
struct Together
{
    const int32_t *offsets[10];
    explicit Together(const t_bore_group *g)
        : offsets{g->left_write, g->right_write, g->open_read,    g->open_write,    g->open_before,
                  g->open_far,   g->closed_read, g->closed_write, g->closed_before, g->closed_far}
    {
    }
};

// Whether the lanes of every group may scatter at once: whole groups, no tube so short that a
// junction reads in a frame what its neighbour writes in it, each group's writes and stub reads on
// neighbouring columns, and those of every group where the first group's are, a group further on.
bool lanes_apart(const t_flute_bore *bore)
{
    if (bore->junction_count % FLUTE_BORE_LANES != 0)
        return false;
    const Together first(&bore->groups[0]);
    for (int32_t k = 0; k < bore->junction_count / FLUTE_BORE_LANES; ++k)
    {
        const t_bore_group *g = &bore->groups[k];
        for (int32_t l = 0; l < FLUTE_BORE_LANES; ++l)
            if (g->left_read[l] < bore->width)
                return false;
        const Together together(g);
        for (int32_t i = 0; i < 10; ++i)
            for (int32_t l = 0; l < FLUTE_BORE_LANES; ++l)
                if (together.offsets[i][l] != first.offsets[i][0] + k * FLUTE_BORE_LANES + l)
                    return false;
    }
    return true;
}

// How four lanes' offsets lie: 0 side by side, 1 all but the first, 2 all but the last, 4 the
// first two only, 3 apart. Tubes of the same length keep their ends on one row.
int32_t shape(const int32_t *at)
{
    const bool first = at[1] == at[0] + 1, middle = at[2] == at[1] + 1 && at[3] == at[2] + 1;
    const bool last = at[1] == at[0] + 1 && at[2] == at[1] + 1;
    return first && middle ? 0 : (middle ? 1 : (last ? 2 : (first ? 4 : 3)));
}

bool lay_out(Layout &a, t_cell_float **mouth_write, t_cell_float **mouth_read)
{
    t_flute_bore *bore = a.bore;
    const t_resonator *r = a.r;
    int32_t tube = a.line(*mouth_write, true);
    if (tube < 0 || a.line(*mouth_read, false) != tube)
        return false;
    bore->mouth_write = a.place(mouth_write, tube, 0);
    bore->mouth_read = a.left_read(mouth_read, tube);
    for (int32_t k = 0; k < r->node_count; ++k)
    {
        t_node *node = &r->nodes[k];
        if (node->step != node_chimney || a.line(node->left_read, false) != tube)
            return false;
        t_bore_group *g = &bore->groups[k / FLUTE_BORE_LANES];
        const int32_t l = k % FLUTE_BORE_LANES;
        ++bore->junction_count;
        g->node[l] = node;
        g->left_read[l] = a.right_read(&node->left_read, tube);
        g->left_write[l] = a.right_write(&node->left_write, tube);
        const int32_t open = a.line(node->open_read, true, 1, k);
        const int32_t closed = a.line(node->closed_read, true, 2, k);
        tube = a.line(node->right_read, true, 0, k + 1);
        if (open < 0 || closed < 0 || tube < 0)
            return false;
        g->right_read[l] = a.left_read(&node->right_read, tube);
        g->right_write[l] = a.place(&node->right_write, tube, 0);
        g->open_read[l] = a.left_read(&node->open_read, open);
        g->open_write[l] = a.place(&node->open_write, open, 0);
        g->open_before[l] = a.offset(open, a.count(open) / 2 - 1);
        g->open_far[l] = a.place(&node->open_far, open, a.count(open) / 2);
        g->closed_read[l] = a.left_read(&node->closed_read, closed);
        g->closed_write[l] = a.place(&node->closed_write, closed, 0);
        g->closed_before[l] = a.offset(closed, a.count(closed) / 2 - 1);
        g->closed_far[l] = a.place(&node->closed_far, closed, a.count(closed) / 2);
    }
    t_ending *e = &r->endings[0];
    if (a.line(e->read, false) != tube)
        return false;
    bore->ending = e;
    bore->end_read = a.right_read(&e->read, tube);
    bore->end_write = a.right_write(&e->write, tube);
    // The mouth's read lies that many rows above the row where the first junction writes it, one
    // in a tube of two cells.
    bore->ahead = bore->mouth_read / bore->width;
    return true;
}

// The junctions' far-end filter states from their nodes.
void load_states(t_flute_bore *bore)
{
    for (int32_t k = 0; k < bore->junction_count; ++k)
    {
        t_bore_group *g = &bore->groups[k / FLUTE_BORE_LANES];
        const int32_t l = k % FLUTE_BORE_LANES;
        g->x1[l] = g->node[l]->x1;
        g->y1[l] = g->node[l]->y1;
    }
}

// n cells of a line from cell on, wrapping, into a column, and back.
void column_in(float *to, int32_t width, const t_chained_list_float *line, int32_t cell, int32_t n)
{
    const t_cell_float *from = &line->cells[cell], *end = &line->cells[line->count];
    for (int32_t k = 0; k < n; ++k, to += width)
    {
        *to = from->value;
        from = from + 1 != end ? from + 1 : line->cells;
    }
}
void column_out(const float *from, int32_t width, t_chained_list_float *line, int32_t cell,
                int32_t n)
{
    t_cell_float *to = &line->cells[cell], *end = &line->cells[line->count];
    for (int32_t k = 0; k < n; ++k, from += width)
    {
        to->value = *from;
        to = to + 1 != end ? to + 1 : line->cells;
    }
}

// Whether the bore is laid out as the flute's own groups (defined with their steps below).
bool takes_flute_steps(const t_flute_bore *bore);
} // namespace

t_flute_bore *flute_bore_create(t_resonator *network, t_cell_float **mouth_write,
                                t_cell_float **mouth_read)
{
    if (network->ending_count != 1 || network->endings[0].step != ending_reflect ||
        network->endings[0].side != 1)
        return nullptr;
    t_flute_bore *bore = (t_flute_bore *)calloc(1, sizeof(t_flute_bore));
    if (bore == nullptr)
        return nullptr;
    const int32_t nodes = network->node_count;
    const int32_t groups = nodes / FLUTE_BORE_LANES + 1;
    bore->lines = (t_bore_line *)calloc((size_t)(3 * nodes + 1), sizeof(t_bore_line));
    bore->groups = (t_bore_group *)calloc((size_t)groups, sizeof(t_bore_group));
    bore->positions = (t_bore_position *)calloc((size_t)(10 * nodes + 4), sizeof(t_bore_position));
    // a column for each half of a tube or stub, each kind's starting on a whole lane group
    const int32_t tubes = groups * FLUTE_BORE_LANES;
    const int32_t stubs = (nodes + FLUTE_BORE_LANES - 1) / FLUTE_BORE_LANES * FLUTE_BORE_LANES;
    bore->width = 2 * tubes + 4 * stubs;
    Layout a{bore, network, tubes, stubs};
    if (bore->lines == nullptr || bore->groups == nullptr || bore->positions == nullptr ||
        !lay_out(a, mouth_write, mouth_read))
    {
        flute_bore_free(bore);
        return nullptr;
    }
    bore->memory =
        (float *)calloc((size_t)(FLUTE_BORE_RUN + a.rows) * (size_t)bore->width, sizeof(float));
    if (bore->memory == nullptr)
    {
        flute_bore_free(bore);
        return nullptr;
    }
    bore->top = bore->memory + (size_t)FLUTE_BORE_RUN * (size_t)bore->width;
    bore->flute_groups = takes_flute_steps(bore);
    return bore;
}

void flute_bore_free(t_flute_bore *bore)
{
    if (bore == nullptr)
        return;
    free(bore->lines);
    free(bore->groups);
    free(bore->positions);
    free(bore->memory);
    free(bore);
}

int flute_bore_begin(t_flute_bore *bore)
{
    // Positions where the last block left them give the lines' shifts that it left.
    bool unmoved = true;
    for (int32_t k = 0; k < bore->position_count; ++k)
        unmoved &= *bore->positions[k].where == bore->positions[k].ended_at;
    if (unmoved)
    {
        flute_bore_load_coefficients(bore);
        load_states(bore);
        return 1;
    }
    // The shifts are worked out anew, and a begin that gives up leaves them in part: until a
    // block's end places the positions again, none may pass for standing where that end left it.
    bore->positions[0].ended_at = nullptr;
    for (int32_t k = 0; k < bore->line_count; ++k)
        bore->lines[k].shift = -1;
    for (int32_t k = 0; k < bore->position_count; ++k)
    {
        const t_bore_position *p = &bore->positions[k];
        t_bore_line *l = &bore->lines[p->line];
        const int32_t count = l->cells->count;
        const t_cell_float *cell = *p->where;
        if (!holds(l->cells, cell))
            return 0;
        const int32_t shift = wrap((int32_t)(cell - l->cells->cells) - p->place, count);
        if (l->shift < 0)
            l->shift = shift;
        else if (shift != l->shift)
            return 0;
    }
    flute_bore_load_coefficients(bore);
    load_states(bore);
    return 1;
}

void flute_bore_load_coefficients(t_flute_bore *bore)
{
    for (int32_t k = 0; k < bore->junction_count; ++k)
    {
        t_bore_group *g = &bore->groups[k / FLUTE_BORE_LANES];
        const int32_t l = k % FLUTE_BORE_LANES;
        const t_node *node = g->node[l];
        g->coef_left[l] = node->coef_left;
        g->coef_right[l] = node->coef_right;
        g->coef_open[l] = node->coef_open;
        g->coef_closed[l] = node->coef_closed;
        g->gain_open[l] = node->gain_open;
        g->gain_closed[l] = node->gain_closed;
        g->coef_a[l] = node->coef_a;
        g->coef_b[l] = node->coef_b;
    }
}

void flute_bore_fill(t_flute_bore *bore)
{
    for (int32_t k = 0; k < bore->line_count; ++k)
    {
        const t_bore_line *l = &bore->lines[k];
        const int32_t count = l->cells->count, half = count / 2;
        column_in(bore->top + l->first, bore->width, l->cells, l->shift, half + 1);
        column_in(bore->top + l->second, bore->width, l->cells, wrap_once(l->shift + half, count),
                  count - half);
    }
}

// Every row of a line that a frame reads before writing it lies in the rows' span from the
// frame's base up, so moving that span keeps the columns as the next frame would find them.
void flute_bore_carry(t_flute_bore *bore, int n)
{
    const float *s = flute_bore_frame(bore, n);
    const int32_t width = bore->width;
    // The mouth's tube, longer than the others, has its columns' further rows carried alone,
    // first and from the top down: in a tube more than n rows long they come from rows that the
    // carry writes.
    const t_bore_line *mouth = &bore->lines[0];
    const int32_t count = mouth->cells->count, half = count / 2;
    for (int32_t r = std::max(half, count - half - 1); r >= bore->rows; --r)
    {
        bore->top[r * width + mouth->first] = s[r * width + mouth->first];
        bore->top[r * width + mouth->second] = s[r * width + mouth->second];
    }
    memmove(bore->top, s, sizeof(float) * (size_t)bore->rows * (size_t)width);
    for (int32_t k = 0; k < bore->line_count; ++k)
    {
        t_bore_line *l = &bore->lines[k];
        l->shift = wrap(l->shift - n, l->cells->count);
    }
}

void flute_bore_drain(t_flute_bore *bore, int n)
{
    // The last frame's places 0 to count - 1 are the next frame's 1 to count, each holding the
    // newest value of its cell; the next frame's place 0 may not be written yet.
    const float *s = flute_bore_frame(bore, n - 1);
    for (int32_t k = 0; k < bore->line_count; ++k)
    {
        t_bore_line *l = &bore->lines[k];
        const int32_t count = l->cells->count, half = count / 2;
        l->shift = wrap(l->shift - n, count);
        const int32_t cell = wrap_once(l->shift + 1, count);
        column_out(s + l->first, bore->width, l->cells, cell, half);
        column_out(s + l->second, bore->width, l->cells, wrap_once(cell + half, count),
                   count - half);
    }
}

void flute_bore_end(t_flute_bore *bore)
{
    for (int32_t k = 0; k < bore->position_count; ++k)
    {
        t_bore_position *p = &bore->positions[k];
        const t_bore_line *l = &bore->lines[p->line];
        // place and shift each lie in [0, count)
        *p->where = p->ended_at = &l->cells->cells[wrap_once(p->place + l->shift, l->cells->count)];
    }
    for (int32_t k = 0; k < bore->junction_count; ++k)
    {
        t_bore_group *g = &bore->groups[k / FLUTE_BORE_LANES];
        const int32_t l = k % FLUTE_BORE_LANES;
        g->node[l]->x1 = g->x1[l];
        g->node[l]->y1 = g->y1[l];
    }
}

namespace
{
// The offsets from a group's base of the cells its lanes read and write side by side, the same
// for every group when the lanes are apart.
struct Neighbours
{
    int32_t left_write, right_write, open_read, open_write, open_before, open_far;
    int32_t closed_read, closed_write, closed_before, closed_far;
};

// Four lanes at offsets from s that lie as SHAPE says (as shape tells them): a load of the
// lanes side by side, then the one apart, or the two apart.
template <int SHAPE>
__attribute__((always_inline)) inline t_bore_lanes gather(const float *s, const int32_t *at)
{
    if (SHAPE == 3)
        return t_bore_lanes{s[at[0]], s[at[1]], s[at[2]], s[at[3]]};
    if (SHAPE == 4)
    {
        typedef float t_pair __attribute__((vector_size(8)));
        t_pair first, last = {s[at[2]], s[at[3]]};
        memcpy(&first, &s[at[0]], sizeof first);
        return __builtin_shufflevector(first, last, 0, 1, 2, 3);
    }
    t_bore_lanes v = bore_load(&s[SHAPE == 1 ? at[1] - 1 : at[0]]);
    if (SHAPE == 1)
        v[0] = s[at[0]];
    if (SHAPE == 2)
        v[3] = s[at[3]];
    return v;
}

// Whether a group's lanes lying as actual may be read as wanted says.
bool fits(int32_t actual, int32_t wanted)
{
    return actual == 0 || actual == wanted || (wanted == 4 && actual == 2);
}

// A group's tube reads' offsets, copied where the stores into the matrix cannot reach them.
struct Reads
{
    int32_t left[FLUTE_BORE_LANES], right[FLUTE_BORE_LANES];
    explicit Reads(const t_bore_group *g)
        : left{g->left_read[0], g->left_read[1], g->left_read[2], g->left_read[3]},
          right{g->right_read[0], g->right_read[1], g->right_read[2], g->right_read[3]}
    {
    }
};

// One group's four junctions scattering at once, s being the frame's base and t the group's; the
// tube reads' lanes lie as LEFT and RIGHT say.
template <int LEFT, int RIGHT>
__attribute__((always_inline)) inline void scatter_group(t_bore_group *g, const float *s, float *t,
                                                         const Neighbours &c, const Reads &r)
{
    const t_bore_lanes a = gather<LEFT>(s, r.left);
    const t_bore_lanes b = gather<RIGHT>(s, r.right);
    const t_bore_lanes o = bore_load(&t[c.open_read]);
    const t_bore_lanes q = bore_load(&t[c.closed_read]);
    const t_bore_lanes p =
        ((g->coef_left * a + g->coef_right * b) + g->coef_open * o) + g->coef_closed * q;
    bore_store(&t[c.left_write], p - a);
    bore_store(&t[c.right_write], p - b);
    bore_store(&t[c.open_write], g->gain_open * (p - o));
    bore_store(&t[c.closed_write], (p - q) * g->gain_closed);
    const t_bore_lanes u = bore_load(&t[c.open_before]);
    const t_bore_lanes y = g->coef_a * (u + g->x1) - g->coef_b * g->y1;
    bore_store(&t[c.open_far], y);
    g->y1 = y;
    g->x1 = u;
    bore_store(&t[c.closed_far], 0.99f * bore_load(&t[c.closed_before]));
}

// The columns of the first group's writes in a bore of three groups: every write lies on a frame's
// row, the tubes' halves on 16 columns each (a group more than the junctions need), the stubs'
// on 12, so that a row holds 80 floats; the ending writes the last tube's second half.
const Neighbours FLUTE_WRITES = {16, 1, 0, 32, 0, 44, 0, 56, 0, 68};
const int32_t FLUTE_END_WRITE = 28, FLUTE_WIDTH = 80;

// Whether the bore's rows and writes lie as FLUTE_WRITES, FLUTE_END_WRITE and FLUTE_WIDTH say.
bool flute_writes(const t_flute_bore *bore)
{
    const t_bore_group *g = bore->groups;
    const Neighbours &w = FLUTE_WRITES;
    return g->left_write[0] == w.left_write && g->right_write[0] == w.right_write &&
           g->open_write[0] == w.open_write && g->open_far[0] == w.open_far &&
           g->closed_write[0] == w.closed_write && g->closed_far[0] == w.closed_far &&
           bore->end_write == FLUTE_END_WRITE && bore->width == FLUTE_WIDTH;
}

// The same for the flute's three groups, whose tubes' lengths let the first group read all its
// left tubes but the first on one row and its right tubes but the last, the second group each
// side on one row and the third its first two left tubes. The writes' offsets are constants,
// which leaves the registers to the reads'.
void steps_flute(t_flute_bore *bore, int i, int n)
{
    t_bore_group *g = bore->groups;
    const Neighbours &w = FLUTE_WRITES;
    const Neighbours c = {w.left_write,        w.right_write, g->open_read[0],   w.open_write,
                          g->open_before[0],   w.open_far,    g->closed_read[0], w.closed_write,
                          g->closed_before[0], w.closed_far};
    // The frame's base, the ending's cells and its states and coefficients in copies that the
    // stores into the matrix cannot reach; the base moves down a row a frame.
    t_ending *e = bore->ending;
    float x1 = e->x1, y1 = e->y1;
    const float coef_a = e->coef_a, coef_b = e->coef_b;
    const int32_t end_read = bore->end_read;
    const Reads r0(&g[0]), r1(&g[1]), r2(&g[2]);
    float *s = flute_bore_frame(bore, i);
    for (int f = 0; f < n; ++f, s -= FLUTE_WIDTH)
    {
        scatter_group<1, 2>(&g[0], s, s, c, r0);
        scatter_group<0, 0>(&g[1], s, s + FLUTE_BORE_LANES, c, r1);
        scatter_group<4, 3>(&g[2], s, s + 2 * FLUTE_BORE_LANES, c, r2);
        s[FLUTE_END_WRITE] = radiation_reflect(s[end_read], &x1, &y1, coef_a, coef_b);
    }
    e->x1 = x1;
    e->y1 = y1;
}

// Whether the lanes lie apart and the tubes' reads and the writes lie as steps_flute takes them.
bool takes_flute_steps(const t_flute_bore *bore)
{
    const t_bore_group *g = bore->groups;
    return lanes_apart(bore) && bore->junction_count == 3 * FLUTE_BORE_LANES &&
           fits(shape(g[0].left_read), 1) && fits(shape(g[0].right_read), 2) &&
           fits(shape(g[1].left_read), 0) && fits(shape(g[1].right_read), 0) &&
           fits(shape(g[2].left_read), 4) && flute_writes(bore);
}
} // namespace

void flute_bore_steps(t_flute_bore *bore, int i, int n)
{
    if (bore->flute_groups)
    {
        steps_flute(bore, i, n);
        return;
    }
    // Any other bore steps its junctions one at a time, which is right whether or not its lanes
    // lie apart.
    t_ending *e = bore->ending;
    for (int f = i; f < i + n; ++f)
    {
        float *s = flute_bore_frame(bore, f);
        for (int32_t k = 0; k < bore->junction_count; ++k)
        {
            t_bore_group *g = &bore->groups[k / FLUTE_BORE_LANES];
            const int32_t l = k % FLUTE_BORE_LANES;
            const float a = s[g->left_read[l]], b = s[g->right_read[l]];
            const float o = s[g->open_read[l]], q = s[g->closed_read[l]];
            const float p = ((g->coef_left[l] * a + g->coef_right[l] * b) + g->coef_open[l] * o) +
                            g->coef_closed[l] * q;
            s[g->left_write[l]] = p - a;
            s[g->right_write[l]] = p - b;
            s[g->open_write[l]] = g->gain_open[l] * (p - o);
            s[g->closed_write[l]] = (p - q) * g->gain_closed[l];
            const float u = s[g->open_before[l]];
            const float y = g->coef_a[l] * (u + g->x1[l]) - g->coef_b[l] * g->y1[l];
            s[g->open_far[l]] = y;
            g->y1[l] = y;
            g->x1[l] = u;
            s[g->closed_far[l]] = 0.99f * s[g->closed_before[l]];
        }
        s[bore->end_write] =
            radiation_reflect(s[bore->end_read], &e->x1, &e->y1, e->coef_a, e->coef_b);
    }
}
