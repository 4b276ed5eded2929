// One control port of a nano block: a clamped, latched target and the ramped value the block uses,
// moved one step per processing call by the port's ramp mode.
#pragma once

#include <stdint.h>

// The range of a cleared port: the whole finite float range.
const float kNanoLowest = -3.4028235e38f;
const float kNanoHighest = 3.4028235e38f;

enum NanoRampMode : int32_t
{
    kNanoRampImmediate = 0,
    kNanoRampInteger = 1,
    kNanoRampExponential = 4,
    kNanoRampLinear = 5,
    kNanoRampTimedLinear = 6,
};

struct NanoPort
{
    const char *name = "";
    float min = kNanoLowest;
    float max = kNanoHighest;
    int32_t rampMode = kNanoRampImmediate;
    float current = 0.0f;
    float value = 0.0f;
    float step = 0.0f;  // modes 5 and 6: increment per update; mode 4: ratio per update
    float floor = 0.0f; // mode 4: first value above 0 and snap level towards 0
    float time = 1.0f;  // mode 6: updates a ramp takes
    bool dirty = true;
    const float *source = &value;

    NanoPort() = default;
    // A copy reads its own value when the original read its own; an outside source is shared.
    NanoPort(const NanoPort &other);
    NanoPort &operator=(const NanoPort &other);

    // Back to the cleared defaults, reading its own value.
    void clear();
    // What a block's init sets: name, range, ramp mode and the default as current and value.
    void init(const char *portName, float low, float high, int32_t mode, float defaultValue);

    // Takes x as the clamped target; a NaN compares equal and changes nothing.
    void latch(float x);
    // One step of the ramp towards the target; returns whether current moved.
    bool advance();
    // Latch from the source, one ramp step, clear dirty; returns whether the owner must recompute.
    bool update();
    // Latch from the source and arrive at once; the next update reports a change.
    void jump();
};
