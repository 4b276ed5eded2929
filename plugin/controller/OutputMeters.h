// The four level followers of the output: fast (0.01 s) and slow (4 s) mean square of the left
// and right channel, published in the shared slots after every chunk with the fast followers'
// block peaks raising the two peak-hold slots.
#pragma once

#include "modular/RmsDetector.h"

class DSPSharedSlots;

class OutputMeters
{
public:
    OutputMeters() { init(44100.0f); }
    void init(float sampleRate);
    // Channel 0 feeds the left followers and channel 1 the right ones; a missing channel feeds
    // nothing.
    void measure(float *const *outputs, int outputCount, int frames, DSPSharedSlots &slots);

private:
    RmsDetector fastLeft;
    RmsDetector fastRight;
    RmsDetector slowLeft;
    RmsDetector slowRight;
};
