// Floating-point modes (whole MXCSR values) a host may call an audio entry with, and a runner that
// calls an entry under one of them and reads the mode it leaves, so tests check that every entry
// flushes denormals inside and gives the host its own mode back, flags included.
#pragma once

#include <xmmintrin.h>

struct HostFloatingPointMode
{
    const char *name;
    unsigned mxcsr;
};

constexpr unsigned mxcsrFlushBits = 0x8040; // flush-to-zero and denormals-are-zero
constexpr unsigned mxcsrFlagBits = 0x003f;  // the sticky exception flags

// Every exception masked in each; none may be unmasked, or the plug-in's inexact results trap.
constexpr HostFloatingPointMode hostFloatingPointModes[] = {
    {"default", 0x1f80},
    {"flush-to-zero and denormals-are-zero", 0x9fc0},
    {"round toward zero", 0x7f80},
    {"round up, with the inexact and underflow flags already raised", 0x5fb0},
};

// Runs call with the MXCSR set to mode and answers the MXCSR it left; the caller's own mode is
// back afterwards. Keep float arithmetic out of call but for the entry's.
template <typename Call>
unsigned mxcsrLeftBy(unsigned mode, Call &&call)
{
    const unsigned own = _mm_getcsr();
    _mm_setcsr(mode);
    call();
    const unsigned left = _mm_getcsr();
    _mm_setcsr(own);
    return left;
}

// What an entry's inside must run with under a host's mode: the host's rounding and masks, with
// the flush bits set (the flags are the inside's own).
inline unsigned mxcsrInsideFor(unsigned mode)
{
    return (mode | mxcsrFlushBits) & ~mxcsrFlagBits;
}
