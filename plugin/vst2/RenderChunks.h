// Cutting a host block into the chunks the engine renders: at most 512 frames each, the host's
// transport position advancing by each chunk's length at its tempo and sample rate.
#pragma once

#include "modular/TempoInfo.h"

#include <algorithm>

constexpr int maxChunkFrames = 512;

// Calls render(offset, frames, time) per chunk; time is null when the host gave none, else the
// position at the chunk's start. A rate of 0 or less leaves the position where it is.
template <typename Render>
void renderInChunks(int frames, HostTimeInfo *time, float rate, Render render)
{
    for (int offset = 0; offset < frames;)
    {
        const int n = std::min(frames - offset, maxChunkFrames);
        render(offset, n, time);
        offset += n;
        if (offset < frames && time != nullptr && rate > 0.0f)
            time->position += n * (1.0 / rate) * (time->tempo * (1.0 / 60.0));
    }
}
