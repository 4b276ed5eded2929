#include "modules/chords/StringMixerControls.h"

#include "modular/InputLevelDetector.h"
#include "modular/StandardModule.h"
#include "modular/setup_messages.h"
#include "modular/time_saver.h"

#include <math.h>
#include <string>

void StringMixerControls::setup(StandardModule &owner, int sampleRate)
{
    const int ramp = sampleRate / 1000;
    for (int i = 0; i < stringCount; ++i)
    {
        const std::string name = "String" + std::to_string(i + 1) + "Volume";
        volumes[i].init(i + 1, 0.0f, 4.0f, 1.0f, ramp, name.c_str(), 11);
        owner.addParameter(&volumes[i], 0);
    }
    outputVolume.init(outputVolumeId, -20.0f, 20.0f, 0.0f, ramp, "OutputVolume", 0);
    owner.addParameter(&outputVolume, 0);
}

void StringMixerControls::jumpToTargets()
{
    for (SmoothParameter_T<SquareDriver> &v : volumes)
        v.snapToTarget();
    outputVolume.snapToTarget();
}

int StringMixerControls::takeMessage(int kind, va_list &args)
{
    if (kind != SETUP_POLY_CPU_TIME_SAVER)
        return 0;
    chain = setup_read_poly_time_saver(args);
    return 1;
}

t_time_saver *StringMixerControls::saver(int k, int savers) const
{
    if (chain == nullptr || chain->savers == nullptr || chain->maximum != savers || k < 1 ||
        k > savers)
        return nullptr;
    return &chain->savers[k - 1];
}

void StringMixerControls::mixStrings(const StandardModule &owner, float *out, int strings,
                                     int savers, int n)
{
    for (int k = 1; k <= strings; ++k)
    {
        const float *in = owner.inputBuffer(k);
        SmoothParameter_T<SquareDriver> &volume = volumes[k - 1];
        t_time_saver *voice = saver(k, savers);
        if (in == nullptr)
            continue;
        if (voice != nullptr && voice->awake == 0)
        {
            volume.snapToTarget();
            continue;
        }
        mix(out, in, volume, n);
        if (voice != nullptr)
            follow(voice, in, n);
    }
}

void StringMixerControls::mix(float *out, const float *in, SmoothParameter_T<SquareDriver> &volume,
                              int n)
{
    for (int j = 0; j < n; ++j)
    {
        out[j] += in[j] * volume.value.current;
        volume.step();
    }
}

void StringMixerControls::mixPair(float *out, const float *a, const float *b,
                                  SmoothParameter_T<SquareDriver> &volume, int n)
{
    for (int j = 0; j < n; ++j)
    {
        out[j] += (a[j] + b[j]) * volume.value.current;
        volume.step();
    }
}

void StringMixerControls::follow(t_time_saver *saver, const float *in, int n)
{
    if (saver->hold != nullptr && saver->hold->count != 0)
        return;
    InputLevelDetector::process(saver, in, n);
}

void StringMixerControls::applyOutputGain(float *out, int n)
{
    float g = powf(10.0f, 0.05f * outputVolume.value.current);
    for (int j = 0; j < n; ++j)
    {
        out[j] *= g;
        if (outputVolume.step())
            g = powf(10.0f, 0.05f * outputVolume.value.current);
    }
}
