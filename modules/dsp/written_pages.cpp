/*
 * Keeps one bit per page of a block and walks the set bits to zero those pages alone. Marks gather
 * until they are forgotten, so several blocks can be zeroed from the same bits first.
 */
#include "modules/dsp/written_pages.h"

#include <stdlib.h>
#include <string.h>

bool written_pages_init(t_written_pages *w, size_t floats)
{
    // Both divisions round up: 1025 floats take 2 pages and 1 word.
    const size_t pages = (floats + WRITTEN_PAGE_FLOATS - 1) / WRITTEN_PAGE_FLOATS;
    w->floats = floats;
    w->words = (pages + 63) / 64;
    // An empty block still gets one word, so a null result means only that memory ran out.
    w->bits = (uint64_t *)calloc(w->words > 0 ? w->words : 1, sizeof(uint64_t));
    return w->bits != nullptr;
}

void written_pages_free(t_written_pages *w)
{
    free(w->bits);
    w->bits = nullptr;
    w->words = w->floats = 0;
}

void written_pages_mark_pages(t_written_pages *w, size_t first_page, size_t last_page)
{
    // Both ends are included and neither is checked here; the caller keeps last_page inside the
    // block.
    for (size_t page = first_page; page <= last_page; ++page)
        w->bits[page / 64] |= (uint64_t)1 << (page % 64);
}

bool written_pages_any(const t_written_pages *w)
{
    for (size_t i = 0; i < w->words; ++i)
        if (w->bits[i] != 0)
            return true;
    return false;
}

void written_pages_zero(const t_written_pages *w, float *block)
{
    for (size_t i = 0; i < w->words; ++i)
    {
        uint64_t word = w->bits[i];
        while (word != 0)
        {
            const int bit = __builtin_ctzll(word);
            // Drops the lowest set bit, so the loop runs once per marked page.
            word &= word - 1;
            const size_t first = (i * 64 + (size_t)bit) * WRITTEN_PAGE_FLOATS;
            // The last page may be partial: of 1500 floats, page 1 starts at 1024 and has 476 left
            // to zero.
            const size_t rest = w->floats - first;
            memset(block + first, 0,
                   sizeof(float) * (rest < WRITTEN_PAGE_FLOATS ? rest : WRITTEN_PAGE_FLOATS));
        }
    }
}

void written_pages_forget(t_written_pages *w)
{
    memset(w->bits, 0, w->words * sizeof(uint64_t));
}

void written_pages_clear(t_written_pages *w, float *const *blocks, int count)
{
    for (int k = 0; k < count; ++k)
        written_pages_zero(w, blocks[k]);
    written_pages_forget(w);
}
