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

void zeroed_block_free(t_zeroed_block *b)
{
    zeroed_reservation_free(b->data, b->floats * sizeof(float));
    b->data = nullptr;
    b->floats = 0;
    written_pages_free(&b->written);
}

void zeroed_block_clear(t_zeroed_block *b)
{
    written_pages_zero(&b->written, b->data);
    written_pages_forget(&b->written);
}
