#include "modules/effects/qel_big_eq_curves.h"

#include <atomic>
#include <string.h>

// Curve 0 as it starts: the values a new instance has.
static const t_qel_big_eq_curve fixed_curves[QEL_BIG_EQ_CURVES] = {
    {{1, 0, 0, 0, 0, 1},
     {2, 3, 3, 3, 3, 4},
     {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {50.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f, 18000.0f},
     {0.8f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f},
     0.0f},
    {{1, 1, 0, 1, 1, 1},
     {2, 3, 3, 3, 5, 5},
     {0.0f, -4.68f, 0.0f, -4.39f, -18.0f, 7.5f},
     {39.7f, 135.0f, 1000.0f, 1054.0f, 4573.0f, 18000.0f},
     {0.738f, 1.5f, 0.7f, 1.45f, 0.738f, 0.738f},
     2.98f},
    {{1, 1, 0, 1, 1, 1},
     {2, 3, 3, 3, 3, 5},
     {0.0f, -4.11f, 0.0f, 6.38f, -4.68f, 7.23f},
     {36.0f, 748.0f, 1000.0f, 4355.0f, 7834.0f, 14093.0f},
     {0.813f, 0.7f, 0.7f, 1.09f, 0.955f, 0.925f},
     2.98f},
    {{1, 1, 0, 1, 0, 0},
     {2, 5, 3, 3, 3, 3},
     {0.0f, 3.83f, 0.0f, -14.9f, 0.0f, 0.0f},
     {36.0f, 210.0f, 1000.0f, 2944.0f, 1000.0f, 1000.0f},
     {0.813f, 0.7f, 0.7f, 0.387f, 0.7f, 0.7f},
     0.992f},
    {{1, 0, 0, 1, 1, 1},
     {2, 3, 3, 3, 5, 5},
     {0.0f, 0.0f, 0.0f, -6.66f, 5.24f, -5.81f},
     {36.0f, 1000.0f, 1000.0f, 7834.0f, 506.0f, 18000.0f},
     {0.692f, 0.7f, 0.7f, 0.33f, 1.16f, 0.501f},
     -1.28f},
    {{1, 0, 1, 0, 0, 1},
     {2, 3, 3, 3, 3, 4},
     {0.0f, 0.0f, -2.98f, 0.0f, 0.0f, 0.0f},
     {117.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f, 4803.0f},
     {0.995f, 0.7f, 0.7f, 0.7f, 0.7f, 0.84f},
     1.28f}};

#define EDIT_WORDS (sizeof(t_qel_big_eq_curve) / sizeof(uint32_t))
static_assert(sizeof(t_qel_big_eq_curve) % sizeof(uint32_t) == 0, "the curve is whole words");

// A sequence lock: odd while a writer is inside. Readers retry until they copied between two
// equal even counts; writers claim the odd count by compare-and-swap and never wait. The words
// are stored with release and loaded with acquire instead of fences around them: a reader that
// sees any word of a writer then sees its odd count, and ThreadSanitizer can follow the order.
struct EditSlot
{
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint32_t> words[EDIT_WORDS];

    EditSlot()
    {
        uint32_t initial[EDIT_WORDS];
        memcpy(initial, &fixed_curves[0], sizeof initial);
        for (size_t i = 0; i < EDIT_WORDS; ++i)
            words[i].store(initial[i], std::memory_order_relaxed);
    }
};

// Built when the library loads, so no audio thread ever waits on its construction.
static EditSlot edit_slot;

void qel_big_eq_curve_read(int curve, t_qel_big_eq_curve *out)
{
    if (curve >= 1 && curve < QEL_BIG_EQ_CURVES)
    {
        *out = fixed_curves[curve];
        return;
    }
    uint32_t copy[EDIT_WORDS];
    for (;;)
    {
        const uint32_t before = edit_slot.sequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        for (size_t i = 0; i < EDIT_WORDS; ++i)
            copy[i] = edit_slot.words[i].load(std::memory_order_acquire);
        if (edit_slot.sequence.load(std::memory_order_relaxed) == before)
            break;
    }
    memcpy(out, copy, sizeof copy);
}

void qel_big_eq_curve_store_edit(const t_qel_big_eq_curve *curve)
{
    uint32_t even = edit_slot.sequence.load(std::memory_order_relaxed);
    if ((even & 1u) != 0 ||
        !edit_slot.sequence.compare_exchange_strong(even, even + 1u, std::memory_order_acquire,
                                                    std::memory_order_relaxed))
        return;
    uint32_t copy[EDIT_WORDS];
    memcpy(copy, curve, sizeof copy);
    for (size_t i = 0; i < EDIT_WORDS; ++i)
        edit_slot.words[i].store(copy[i], std::memory_order_release);
    edit_slot.sequence.store(even + 2u, std::memory_order_release);
}
