// A gain glide across one block: sample i of n gets from + (i + 1)(to - from)/n, so the first
// sample already moves and the last one arrives.
#pragma once

struct NanoGlide
{
    float from;
    float increment;

    NanoGlide(float start, float end, int n) : from(start), increment((end - start) / (float)n) {}

    float at(int i) const { return from + (float)(i + 1) * increment; }
};
