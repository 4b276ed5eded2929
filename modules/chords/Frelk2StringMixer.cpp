/*
 * Builds the mix in a cleared output buffer: first the strings ahead of the last pair, then inputs
 * 6 and 7 under one volume, then the output gain over the whole sum. Volumes and voice savers are
 * kept in one controls object, which also takes the messages. Gain applied any earlier would miss
 * the last pair.
 */
#include "modules/chords/Frelk2StringMixer.h"

#include "modular/time_saver.h"

#include <string.h>

void Frelk2StringMixer::setup(std::istream &)
{
    controls.setup(*this, sampleRate);
}

void Frelk2StringMixer::process(int numFrames)
{
    float *out = outputBuffer(1);
    if (out == nullptr || numFrames <= 0)
        return;
    // With every voice asleep nothing may be added, and the buffer must then hold silence.
    memset(out, 0, (size_t)numFrames * sizeof(float));
    controls.mixStrings(*this, out, StringMixerControls::stringCount - 1, saverCount, numFrames);
    mixLastPair(out, numFrames);
    controls.applyOutputGain(out, numFrames);
}

// Inputs 6 and 7 share "String6Volume": mixed together while both voices are awake, alone while
// only one is, and not at all (the volume jumping) while both sleep.
void Frelk2StringMixer::mixLastPair(float *out, int numFrames)
{
    const float *in6 = inputBuffer(6);
    const float *in7 = inputBuffer(7);
    SmoothParameter_T<SquareDriver> &volume = controls.volumes[5];
    if (in6 == nullptr || in7 == nullptr)
        return;
    t_time_saver *saver6 = controls.saver(6, saverCount);
    t_time_saver *saver7 = controls.saver(7, saverCount);
    // A missing saver counts as awake, so both inputs are mixed until the savers are there.
    const bool awake6 = saver6 == nullptr || saver6->awake != 0;
    const bool awake7 = saver7 == nullptr || saver7->awake != 0;
    if (awake6 && awake7)
        StringMixerControls::mixPair(out, in6, in7, volume, numFrames);
    else if (awake6)
        StringMixerControls::mix(out, in6, volume, numFrames);
    else if (awake7)
        StringMixerControls::mix(out, in7, volume, numFrames);
    else
        volume.snapToTarget();
    // Uses the wake state read before mixing, so the follower cannot alter this block's choice.
    if (awake6 && saver6 != nullptr)
        StringMixerControls::follow(saver6, in6, numFrames);
    if (awake7 && saver7 != nullptr)
        StringMixerControls::follow(saver7, in7, numFrames);
}

void Frelk2StringMixer::resetSmoothing()
{
    controls.jumpToTargets();
}

int Frelk2StringMixer::handleMessage(int kind, va_list &args)
{
    return controls.takeMessage(kind, args);
}
