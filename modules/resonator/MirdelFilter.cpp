/*
 * Runs the signal through a low-pass and then a high-pass section in series and blends the result
 * with the dry input while a switch is under way. parameterChanged sets the corners and the
 * switching state, and process only reads them, apart from stepping the fade and ending it. The
 * two flags on and fading together choose between a plain copy, a blend and the fully filtered
 * signal.
 */
#include "modules/resonator/MirdelFilter.h"

#include "modules/dsp/fast_exp2.h"

#include <string.h>

namespace
{
float held_corner(float f)
{
    // A wide band around a middle frequency near either end would push a corner out of range, so
    // it is held here.
    return f < 50.0f ? 50.0f : (f > 18000.0f ? 18000.0f : f);
}
} // namespace

void MirdelFilter::setup(std::istream &)
{
    lowSection.init((float)sampleRate);
    highSection.init((float)sampleRate);
    // sampleRate / 100 samples make the 10 ms fade, for example 441 steps at 44100 Hz.
    wet = t_smooth_var{1.0f, 1.0f, 0.0f, 0, sampleRate / 100};
    on = true;
    fading = false;
    onOff.init(onOffId, 0.0f, 1.0f, 1.0f, "on_off", 9);
    midFreq.init(midFreqId, 50.0f, 18000.0f, 1000.0f, "mid_freq", 3);
    bandwidth.init(bandwidthId, 0.5f, 9.0f, 1.0f, "bandwidth", 22);
    addParameter(&onOff, 0);
    addParameter(&midFreq, 0);
    addParameter(&bandwidth, 0);
}

void MirdelFilter::parameterChanged(int id, intptr_t how)
{
    if (id == midFreqId || id == bandwidthId)
    {
        // Half the bandwidth goes to each side of the middle: 1 octave at 1000 Hz gives k of about
        // 1.414 and corners near 1414 and 707 Hz, while 9 octaves give k of about 22.6 and both
        // corners end on their limits.
        const float k = fast_exp2(bandwidth.getValue() * 0.5f);
        const float mid = midFreq.getValue();
        lowSection.setLowpass(held_corner(mid * k), 0.707f, how != 2);
        highSection.setHighpass(held_corner(mid / k), 0.707f, how != 2);
        return;
    }
    if (id != onOffId)
        return;
    const bool wanted = onOff.getValue() != 0.0f;
    if (how == 2)
    {
        // A repeated message must not restart the fade.
        if (wanted == on)
            return;
        wet.rampTo(wanted ? 1.0f : 0.0f);
        on = wanted;
        fading = true;
        return;
    }
    wet.current = wet.target = wanted ? 1.0f : 0.0f;
    wet.remaining = 0;
    on = wanted;
    fading = false;
}

void MirdelFilter::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr || numFrames <= 0)
        return;
    if (!on && !fading)
    {
        // memmove keeps the copy correct if input and output are the same or overlapping memory.
        memmove(out, in, (size_t)numFrames * sizeof(float));
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        const float x = in[i];
        const float y = highSection.tick(lowSection.tick(x));
        if (fading)
        {
            const float m = wet.current;
            out[i] = m * y + (1.0f - m) * x;
            wet.step();
        }
        else
            out[i] = y;
    }
    // Checked once per block: samples rendered after the ramp arrives still blend with a weight of
    // exactly 0 or 1, so ending late changes nothing audible.
    if (fading && wet.current == wet.target)
        fading = false;
}
