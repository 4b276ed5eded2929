// Stereo-linked peak limiter with one sample of look-ahead: a bilinear one-pole follower of the
// louder channel's level over the threshold (attack or release coefficients by direction) sets
// the gain of the delayed samples, and anything still beyond +-1 is clipped.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"
#include "modules/resonator/nano/NanoValueSlot.h"

struct NanoOnePoleSet
{
    float g = 0.0f;
    float a1 = 0.0f;
    float k = 0.0f;
};

struct NanoLimiter
{
    const float *inputLeft = nanoSharedContext();
    const float *inputRight = nanoSharedContext();
    float outputLeft[kNanoMaxFrames] = {};
    float outputRight[kNanoMaxFrames] = {};
    NanoPort kThreshold;
    NanoPort kAttack;
    NanoPort kRelease;
    NanoValueSlot limiter_active;
    NanoValueSlot clip;
    float sampleRate = 44100.0f;
    NanoOnePoleSet attack;
    NanoOnePoleSet release;
    float w = 0.0f;
    float previousA1 = 0.0f;
    float y = 1.0f;
    float delayedLeft = 0.0f;
    float delayedRight = 0.0f;

    void init(float newSampleRate);
    void reset();
    void render(int n);
    void updateAttack();
    void updateRelease();
};

// The coefficients of a one-pole low-pass with tan argument `angle`.
NanoOnePoleSet nanoOnePoleSet(float angle);
