// What both guitar string mixers share: six string volumes and the output volume in dB, the
// voice-activation chain the synth hands over, and the per-string steps of a block (mixing one
// input or a pair under one volume, running a voice's level follower, the output gain).
#pragma once

#include "parameters/SmoothParameter_T.h"

#include <stdarg.h>

class StandardModule;
struct t_time_saver;
struct t_wake_link;

struct StringMixerControls
{
    static constexpr int stringCount = 6;
    static constexpr int outputVolumeId = 7;

    SmoothParameter_T<SquareDriver> volumes[stringCount];
    SmoothParameter_T<LinearDriver> outputVolume;
    t_wake_link *chain = nullptr; // the synth's voice savers, once handed over

    // Declares and registers "String1Volume" ... "String6Volume" (ids 1 to 6) and "OutputVolume".
    void setup(StandardModule &owner, int sampleRate);
    void jumpToTargets();
    // Keeps the chain of a kind 6 message; answers 1 for it, 0 for every other kind.
    int takeMessage(int kind, va_list &args);
    // The chain's saver for input k (1-based) when the chain holds exactly `savers` entries.
    t_time_saver *saver(int k, int savers) const;

    // Inputs 1 to `strings` of the owner mixed into out one by one: skipped (the volume jumping)
    // while its voice sleeps, else added and followed, when the chain holds `savers` entries.
    void mixStrings(const StandardModule &owner, float *out, int strings, int savers, int n);
    // out += in x the volume, the volume ramp stepping once per sample.
    static void mix(float *out, const float *in, SmoothParameter_T<SquareDriver> &volume, int n);
    // out += (a + b) x the volume.
    static void mixPair(float *out, const float *a, const float *b,
                        SmoothParameter_T<SquareDriver> &volume, int n);
    // The saver's level follower over the block, unless its hold record keeps it.
    static void follow(t_time_saver *saver, const float *in, int n);
    // out x 10^(0.05 dB) of the output volume, recomputed whenever its ramp steps.
    void applyOutputGain(float *out, int n);
};
