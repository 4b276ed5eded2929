// Flushes denormal floats to zero (FTZ and DAZ) for the lifetime of the guard and restores the
// caller's setting afterwards; one guard per rendered block.
#pragma once

#include <xmmintrin.h>

class DenormalGuard
{
public:
    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | FLUSH_BITS); }
    ~DenormalGuard() { _mm_setcsr(saved); }
    DenormalGuard(const DenormalGuard &) = delete;
    DenormalGuard &operator=(const DenormalGuard &) = delete;

private:
    static constexpr unsigned FLUSH_BITS = 0x8040; // flush-to-zero (bit 15), denormals-are-zero (6)
    unsigned saved;
};
