/*
 * Writes zeros to each output channel that is present, and returns 1 even when there is nothing to
 * clear.
 */
#include "plugin/engines/NopSynth.h"

#include <string.h>

int NopSynth::process(MidiEventList *, MidiEventList *, float **, float **outputs, int frames, int,
                      int outputCount, HostTimeInfo *)
{
    if (outputs == nullptr || frames <= 0)
        return 1;
    for (int c = 0; c < outputCount; ++c)
        if (outputs[c] != nullptr)
            memset(outputs[c], 0, sizeof(float) * (size_t)frames);
    return 1;
}
