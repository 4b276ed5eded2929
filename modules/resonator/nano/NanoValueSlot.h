// An output or state value of a nano block: written by the block, only read by others.
#pragma once

struct NanoValueSlot
{
    const char *name = "";
    float value = 0.0f;
};
