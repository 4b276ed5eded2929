// A named control input of a DSP block: pulls its wanted value from `source`, clamps it to
// [minimum, maximum] and moves `current` towards it one update at a time by its glide mode:
// 1 stepped to integers, 4 geometric, 5 linear by rate, 6 linear over glideTime updates,
// anything else immediate.
#pragma once

struct ControlSmoother
{
    enum
    {
        Immediate = 0,
        Stepped = 1,
        Geometric = 4,
        LinearRate = 5,
        LinearTime = 6
    };

    const char *portName = nullptr; // not owned
    float minimum = 0.0f;
    float maximum = 1.0f;
    int mode = Immediate;
    float current = 0.0f;
    float target = 0.0f;
    float rate = 0.0f; // per-update step (5, 6) or factor (4)
    float floorValue =
        0.0f;               // mode 4: first value up from 0, and the level where a glide to 0 lands
    float glideTime = 0.0f; // mode 6: updates per glide
    bool dirty = true;
    const float *source = &target; // not owned; its own target until the owner redirects it

    float update();
    void jumpToTarget();

private:
    void readSource();
};
