// Flushes denormal floats to zero (FTZ and DAZ) for the lifetime of the guard and then gives the
// caller back its whole floating-point mode (MXCSR: rounding, exception masks and flags). Every
// audio entry holds one for its whole call, since hosts do not all set these flags; the graph
// holds one per rendered block for callers that are not an entry.
#pragma once

#include <xmmintrin.h>

class DenormalGuard
{
public:
    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6); the caller's other bits stay.
    static constexpr unsigned flushBits = 0x8040;

    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | flushBits); }
    ~DenormalGuard() { _mm_setcsr(saved); }
    DenormalGuard(const DenormalGuard &) = delete;
    DenormalGuard &operator=(const DenormalGuard &) = delete;

private:
    unsigned saved;
};
