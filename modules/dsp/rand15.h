// The engine's random source: 15 bits (0 to 32767) of the process-wide rand(), so that srand()
// and the scripts' math.randomseed still reseed every module.
#pragma once

#include <stdlib.h>

#define RAND15_MAX 32767

static inline int rand15(void)
{
    return rand() & RAND15_MAX;
}

// A float in [0, 1], as rand() / RAND_MAX would give with a 15-bit RAND_MAX.
static inline float rand15_unit(void)
{
    return (float)rand15() / (float)RAND15_MAX;
}
