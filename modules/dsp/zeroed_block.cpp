/*
 * Ties a system reservation to its page marks and its prefault listing. The three init functions
 * share one reserve step, which undoes itself on failure; the line variants then point the
 * caller's pointers into the block. A clear zeroes the marked pages in each line kept in step
 * before it forgets the marks.
 */
#include "modules/dsp/zeroed_block.h"

#include "platform/zeroed_reservation.h"

// `in_step` lines of `marked` floats share the marks; the rest of the block is marked in place.
static bool zeroed_block_reserve(t_zeroed_block *b, size_t floats, size_t marked, int in_step)
{
    b->data = (float *)zeroed_reservation_alloc(floats * sizeof(float));
    // Set before the outcome is known, because the failure path below hands the size to the
    // release.
    b->floats = floats;
    b->in_step = in_step;
    if (b->data != nullptr && written_pages_init(&b->written, marked))
    {
        page_prefault_list(&b->ahead, b->data, floats * sizeof(float));
        return true;
    }
    // If the reservation failed, `written` and `ahead` were not set here, so this relies on b
    // having come in zeroed.
    zeroed_block_free(b);
    return false;
}

static void zeroed_block_carve(t_zeroed_block *b, size_t line_floats, float **const *lines,
                               int count)
{
    for (int k = 0; k < count; ++k)
        *lines[k] = b->data + (size_t)k * line_floats;
}

bool zeroed_block_init(t_zeroed_block *b, size_t floats)
{
    return zeroed_block_reserve(b, floats, floats, 1);
}

bool zeroed_block_init_lines(t_zeroed_block *b, size_t line_floats, float **const *lines, int count)
{
    const size_t floats = (size_t)count * line_floats;
    if (!zeroed_block_reserve(b, floats, floats, 1))
        return false;
    zeroed_block_carve(b, line_floats, lines, count);
    return true;
}

bool zeroed_block_init_lines_in_step(t_zeroed_block *b, size_t line_floats, float **const *lines,
                                     int count)
{
    // Two lines of 4096 floats reserve 8192 but track 4096, that is 4 pages whose marks serve both
    // lines.
    if (!zeroed_block_reserve(b, (size_t)count * line_floats, line_floats, count))
        return false;
    zeroed_block_carve(b, line_floats, lines, count);
    return true;
}

void zeroed_block_free(t_zeroed_block *b)
{
    // The listing goes first, while the memory it names still exists.
    page_prefault_unlist(&b->ahead);
    b->asked = false;
    zeroed_reservation_free(b->data, b->floats * sizeof(float));
    b->data = nullptr;
    b->floats = 0;
    b->in_step = 0;
    written_pages_free(&b->written);
}

void zeroed_block_clear(t_zeroed_block *b)
{
    // written.floats is the length of one line here, or of the whole block when in_step is 1.
    for (int k = 0; k < b->in_step; ++k)
        written_pages_zero(&b->written, b->data + (size_t)k * b->written.floats);
    written_pages_forget(&b->written);
}
