/*
 * Copies the input to the selected output and fades between the two outputs when the selection
 * changes. pending remembers the faded-out output across calls, so its tail is cleared one call
 * later.
 */
#include "modules/resonator/nano/NanoSwitch.h"

#include <string.h>

void NanoSwitch::init(float)
{
    kSelector.init("kSelector", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    input = nanoSharedContext();
    input2 = nanoSharedContext();
    pending = -1;
}

void NanoSwitch::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    // The selector's range is the whole float range: the index is held to the two outputs.
    const int previous = nanoClampedIndex(kSelector.current + 0.5f, 2);
    // Read before update(), which clears the flag.
    const bool wasDirty = kSelector.dirty;
    kSelector.update();
    const int selected = nanoClampedIndex(kSelector.current + 0.5f, 2);
    if (wasDirty)
    {
        // A dirty selector has no earlier output to fade from, so both start silent.
        memset(output, 0, sizeof output);
        pending = -1;
    }
    else if (pending >= 0)
    {
        // Cleared before any writing, because this output may be the one selected again.
        memset(output[pending], 0, sizeof output[pending]);
        pending = -1;
    }
    float *to = output[selected];
    if (!wasDirty && selected != previous)
    {
        float *from = output[previous];
        for (int i = 0; i < n; ++i)
        {
            // For n = 4 the weights are 0, 0.25, 0.5 and 0.75, and the old output gets the rest up
            // to 1.
            const float fade = (float)i / (float)n;
            to[i] = input[i] * fade;
            from[i] = input[i] * (1.0f - fade);
        }
        pending = previous;
        return;
    }
    for (int i = 0; i < n; ++i)
        to[i] = input[i];
}
