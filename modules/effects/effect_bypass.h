// The bypass of an effect: its input copied to its output, which may be the same buffer.
#pragma once

#include <string.h>

inline void bypass_copy(const float *in, float *out, int numFrames)
{
    if (out != in && numFrames > 0)
        memmove(out, in, (size_t)numFrames * sizeof(float));
}

// The start of a mono effect's block: whether it filters this block. Not without buffers or
// frames; not when it is off, and then the input is copied through.
inline bool mono_block_filters(const float *in, float *out, int numFrames, bool on)
{
    if (in == nullptr || out == nullptr || numFrames <= 0)
        return false;
    if (!on)
        bypass_copy(in, out, numFrames);
    return on;
}
