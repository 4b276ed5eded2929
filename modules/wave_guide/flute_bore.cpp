// Layout of the flute's bore as stretches of slots, and the copies between cells and stretches.
// A stretch holds FLUTE_BORE_RUN - 1 slots below its line's place 0 and the line's cells from
// place 0 up: over a run every position moves down at most that far. Each line has a writer at
// place 0, which in the frame order writes a slot below the start before anything reads it, so a
// stretch read at any frame gives what the line's cell would hold.
#include "modules/wave_guide/flute_bore.h"

#include <stdlib.h>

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

struct Layout
{
    t_flute_bore *bore;
    const t_resonator *r;
    int32_t slot_count = 0;

    // The index of the line holding the cell, appended when it is new and fresh is set; -1 when
    // the cell lies in no line, or a fresh line is already laid out, or a known one is not.
    int32_t line(const t_cell_float *cell, bool fresh)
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
        l->slot = slot_count + FLUTE_BORE_RUN - 1;
        l->shift = 0;
        slot_count += FLUTE_BORE_RUN - 1 + cells->count;
        return bore->line_count++;
    }
    int32_t count(int32_t line) const { return bore->lines[line].cells->count; }
    // The slot of a place at a run's start, recording the position that stands there.
    int32_t place(t_cell_float **where, int32_t line, int32_t place)
    {
        bore->positions[bore->position_count++] = {where, line, place};
        return bore->lines[line].slot + place;
    }
    // A tube's ends: the left one's read and write places, the right one's read and write.
    int32_t left_read(t_cell_float **where, int32_t l) { return place(where, l, count(l) - 1); }
    int32_t right_read(t_cell_float **where, int32_t l)
    {
        return place(where, l, count(l) / 2 - 1);
    }
    int32_t right_write(t_cell_float **where, int32_t l) { return place(where, l, count(l) / 2); }
};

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
        t_bore_junction *j = &bore->junctions[bore->junction_count++];
        j->node = node;
        j->left_read = a.right_read(&node->left_read, tube);
        a.right_write(&node->left_write, tube);
        const int32_t open = a.line(node->open_read, true);
        const int32_t closed = a.line(node->closed_read, true);
        tube = a.line(node->right_read, true);
        if (open < 0 || closed < 0 || tube < 0)
            return false;
        j->right_read = a.left_read(&node->right_read, tube);
        j->right_write = a.place(&node->right_write, tube, 0);
        j->open_read = a.left_read(&node->open_read, open);
        j->open_write = a.place(&node->open_write, open, 0);
        j->open_far = a.place(&node->open_far, open, a.count(open) / 2);
        j->closed_read = a.left_read(&node->closed_read, closed);
        j->closed_write = a.place(&node->closed_write, closed, 0);
        j->closed_far = a.place(&node->closed_far, closed, a.count(closed) / 2);
    }
    t_ending *e = &r->endings[0];
    if (a.line(e->read, false) != tube)
        return false;
    bore->ending = e;
    bore->end_read = a.right_read(&e->read, tube);
    a.right_write(&e->write, tube);
    return true;
}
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
    bore->lines = (t_bore_line *)calloc((size_t)(3 * nodes + 1), sizeof(t_bore_line));
    bore->junctions = (t_bore_junction *)calloc((size_t)(nodes + 1), sizeof(t_bore_junction));
    bore->positions = (t_bore_position *)calloc((size_t)(10 * nodes + 4), sizeof(t_bore_position));
    Layout a{bore, network};
    if (bore->lines == nullptr || bore->junctions == nullptr || bore->positions == nullptr ||
        !lay_out(a, mouth_write, mouth_read))
    {
        flute_bore_free(bore);
        return nullptr;
    }
    bore->memory = (float *)calloc((size_t)a.slot_count + FLUTE_BORE_RUN, sizeof(float));
    if (bore->memory == nullptr)
    {
        flute_bore_free(bore);
        return nullptr;
    }
    bore->slots = bore->memory + FLUTE_BORE_RUN;
    return bore;
}

void flute_bore_free(t_flute_bore *bore)
{
    if (bore == nullptr)
        return;
    free(bore->lines);
    free(bore->junctions);
    free(bore->positions);
    free(bore->memory);
    free(bore);
}

int flute_bore_begin(t_flute_bore *bore)
{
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
    return 1;
}

void flute_bore_fill(t_flute_bore *bore)
{
    for (int32_t k = 0; k < bore->line_count; ++k)
    {
        const t_bore_line *l = &bore->lines[k];
        const int32_t count = l->cells->count;
        const t_cell_float *cells = l->cells->cells;
        float *s = bore->slots + l->slot;
        // place p addresses cell p + shift, wrapping once
        for (int32_t place = 0, cell = l->shift; place < count; ++place, ++cell)
            s[place] = cells[cell < count ? cell : cell - count].value;
    }
}

void flute_bore_drain(t_flute_bore *bore, int n)
{
    for (int32_t k = 0; k < bore->line_count; ++k)
    {
        t_bore_line *l = &bore->lines[k];
        const int32_t count = l->cells->count;
        t_cell_float *cells = l->cells->cells;
        l->shift = wrap(l->shift - n, count);
        // Places 1 to count now hold the newest value of every cell; place 0 may not be written
        // yet.
        const float *s = bore->slots + l->slot - n;
        for (int32_t place = 1, cell = l->shift + 1; place <= count; ++place, ++cell)
            cells[cell < count ? cell : cell - count].value = s[place];
    }
}

void flute_bore_end(t_flute_bore *bore)
{
    for (int32_t k = 0; k < bore->position_count; ++k)
    {
        const t_bore_position *p = &bore->positions[k];
        const t_bore_line *l = &bore->lines[p->line];
        *p->where = &l->cells->cells[wrap(p->place + l->shift, l->cells->count)];
    }
}
