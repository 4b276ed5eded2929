/*
 * Feeds the first two output channels through a fast and a slow detector each and publishes the
 * results in the shared slots. The detectors keep their state between chunks, so each side has its
 * own pair, and init sets them up for the sample rate.
 */
#include "plugin/controller/OutputMeters.h"

#include "plugin/controller/DSPSharedSlots.h"

void OutputMeters::init(float sampleRate)
{
    fastLeft.init(sampleRate, 0.01f);
    fastRight.init(sampleRate, 0.01f);
    slowLeft.init(sampleRate, 4.0f);
    slowRight.init(sampleRate, 4.0f);
}

void OutputMeters::measure(float *const *outputs, int outputCount, int frames,
                           DSPSharedSlots &slots)
{
    if (outputs == nullptr)
        return;
    struct Side
    {
        RmsDetector *fast;
        RmsDetector *slow;
        int level;
        int slowLevel;
        int peak;
    };
    const Side sides[2] = {{&fastLeft, &slowLeft, DSPSharedSlots::LevelLeft,
                            DSPSharedSlots::SlowLevelLeft, DSPSharedSlots::PeakLeft},
                           {&fastRight, &slowRight, DSPSharedSlots::LevelRight,
                            DSPSharedSlots::SlowLevelRight, DSPSharedSlots::PeakRight}};
    // A mono output updates only the left slots; the right ones keep their last values.
    for (int c = 0; c < 2 && c < outputCount; ++c)
    {
        if (outputs[c] == nullptr)
            continue;
        float meanSquare = 0.0f;
        float peak = 0.0f;
        sides[c].fast->process(outputs[c], frames, &meanSquare, &peak);
        slots.set(sides[c].level, meanSquare);
        slots.set(sides[c].slowLevel, sides[c].slow->process(outputs[c], frames, nullptr, nullptr));
        // The peak slot only rises here, so it holds the highest peak until something else stores
        // a lower value.
        if (peak > slots.get(sides[c].peak))
            slots.set(sides[c].peak, peak);
    }
}
