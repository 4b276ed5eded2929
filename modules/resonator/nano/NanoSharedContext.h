// The block size every nano block is built for, and the silent input that unconnected audio inputs
// point at.
#pragma once

#include <assert.h>

const int kNanoMaxFrames = 256;

// 256 zeros, never written.
const float *nanoSharedContext();

// Every buffer holds kNanoMaxFrames samples: a call outside 1 to 256 frames renders nothing.
inline bool nanoFrameCountValid(int n)
{
    assert(n >= 1 && n <= kNanoMaxFrames);
    return n >= 1 && n <= kNanoMaxFrames;
}

// The whole part of x as an index into count entries, held to those that exist (NaN gives 0).
inline int nanoClampedIndex(float x, int count)
{
    if (!(x >= 1.0f))
        return 0;
    if (x >= (float)(count - 1))
        return count - 1;
    return (int)x;
}
