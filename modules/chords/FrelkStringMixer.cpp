#include "modules/chords/FrelkStringMixer.h"

#include "modular/time_saver.h"

#include <string.h>

void FrelkStringMixer::setup(std::istream &)
{
    controls.setup(*this, sampleRate);
}

void FrelkStringMixer::process(int numFrames)
{
    float *out = outputBuffer(1);
    if (out == nullptr || numFrames <= 0)
        return;
    memset(out, 0, (size_t)numFrames * sizeof(float));
    controls.mixStrings(*this, out, StringMixerControls::stringCount,
                        StringMixerControls::stringCount, numFrames);
    controls.applyOutputGain(out, numFrames);
}

void FrelkStringMixer::resetSmoothing()
{
    controls.jumpToTargets();
}

int FrelkStringMixer::handleMessage(int kind, va_list &args)
{
    return controls.takeMessage(kind, args);
}
