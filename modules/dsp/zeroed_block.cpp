#include "modules/dsp/zeroed_block.h"

#include "platform/zeroed_reservation.h"

bool zeroed_block_init(t_zeroed_block *b, size_t floats)
{
    b->data = (float *)zeroed_reservation_alloc(floats * sizeof(float));
    b->floats = floats;
    if (b->data != nullptr && written_pages_init(&b->written, floats))
        return true;
    zeroed_block_free(b);
    return false;
}

bool zeroed_block_init_lines(t_zeroed_block *b, size_t line_floats, float **const *lines, int count)
{
    if (!zeroed_block_init(b, (size_t)count * line_floats))
        return false;
    for (int k = 0; k < count; ++k)
        *lines[k] = b->data + (size_t)k * line_floats;
    return true;
}

void zeroed_block_free(t_zeroed_block *b)
{
    zeroed_reservation_free(b->data, b->floats * sizeof(float));
    b->data = nullptr;
    b->floats = 0;
    written_pages_free(&b->written);
}

void zeroed_block_clear(t_zeroed_block *b)
{
    written_pages_clear(&b->written, &b->data, 1);
}
