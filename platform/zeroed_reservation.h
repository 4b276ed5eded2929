// Large zero-filled blocks mapped from the system: a page holds no memory until it is first
// written, and the whole block goes back to the system when released. Reserving and releasing
// map and unmap, so neither belongs on the audio thread.
#pragma once

#include <stddef.h>

// A page-aligned block of `bytes` that reads as zeros; null when the system refuses or bytes is 0.
void *zeroed_reservation_alloc(size_t bytes);
// Returns a block of zeroed_reservation_alloc, given with the size it was reserved with; null is
// ignored.
void zeroed_reservation_free(void *block, size_t bytes);
