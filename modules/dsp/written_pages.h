// Which pages of a zero-filled block of floats were written since it was last emptied, so that
// emptying it writes zeros over those pages alone: a page never written is never touched, and
// stays out of memory. Marking and zeroing are bounded and allocation-free, fit for the audio
// thread; only init and free allocate.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define WRITTEN_PAGE_FLOATS 1024 // 4 KB, a page of the system's smallest size

typedef struct t_written_pages
{
    uint64_t *bits; // one per page, set when the page may hold a value other than zero
    size_t floats;  // size of the block
    size_t words;
} t_written_pages;

// Tracks a block of `floats` floats, nothing written; false when memory runs out.
bool written_pages_init(t_written_pages *w, size_t floats);
void written_pages_free(t_written_pages *w);

// Pages first_page to last_page were written: the rare run across pages, kept out of line.
void written_pages_mark_pages(t_written_pages *w, size_t first_page, size_t last_page);

// Floats first to first + count - 1 of the block were written (clipped to the block). Inline,
// since modules mark on every block and some on every sample: a run inside one page is one OR.
static inline void written_pages_mark(t_written_pages *w, size_t first, size_t count)
{
    if (count == 0 || first >= w->floats)
        return;
    const size_t last = (count > w->floats - first ? w->floats : first + count) - 1;
    const size_t p = first / WRITTEN_PAGE_FLOATS, q = last / WRITTEN_PAGE_FLOATS;
    if (p == q)
    {
        w->bits[p / 64] |= (uint64_t)1 << (p % 64);
        return;
    }
    written_pages_mark_pages(w, p, q);
}

// count floats from position `at` of a ring of `length` floats that starts at `base` in the block,
// wrapping at the ring's end.
static inline void written_pages_mark_ring(t_written_pages *w, size_t base, size_t length,
                                           size_t at, size_t count)
{
    if (length == 0)
        return;
    if (at >= length) // callers pass a position inside the ring; spare them the division
        at %= length;
    if (count > length)
        count = length;
    const size_t before_end = length - at;
    written_pages_mark(w, base + at, count < before_end ? count : before_end);
    if (count > before_end)
        written_pages_mark(w, base, count - before_end);
}

bool written_pages_any(const t_written_pages *w);

// Writes zeros over the marked pages of `block` (one of the blocks that share these marks); the
// marks stay until written_pages_forget.
void written_pages_zero(const t_written_pages *w, float *block);
void written_pages_forget(t_written_pages *w);
// Empties `count` blocks that share these marks (zeros over the marked pages of each), then
// forgets.
void written_pages_clear(t_written_pages *w, float *const *blocks, int count);
