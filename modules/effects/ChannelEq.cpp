#include "modules/effects/ChannelEq.h"

#include "modules/dsp/fast_exp2.h"
#include "modules/effects/effect_bypass.h"
#include "platform/text_scan.h"

#include <string.h>

namespace
{
// The cookbook section of each band type, in the section's own numbering.
const int sectionTypes[] = {QEL_BAND_HIGHPASS, QEL_BAND_LOW_SHELF, QEL_BAND_PEAK,
                            QEL_BAND_HIGH_SHELF, QEL_BAND_LOWPASS};

// A NaN goes to the lower end.
float clamped(float x, float lowest, float highest)
{
    return !(x >= lowest) ? lowest : (x > highest ? highest : x);
}

// Names a band's smoothed parameter: its prefix and the band number.
void init_glide(DirectSmoothParameter &p, int id, const char *prefix, int band, float value,
                int ramp, float lowest, float highest)
{
    char name[32];
    text_printf(name, sizeof name, "%s%d", prefix, band);
    p.init(id, name, value, ramp, lowest, highest);
}
} // namespace

void ChannelEq::setup(std::istream &)
{
    const int fade = (int)((float)sampleRate * 0.1f);   // 100 ms
    const int glide = (int)((float)sampleRate * 0.05f); // 50 ms
    for (int k = 0; k < bandCount; ++k)
    {
        Band &b = bands[k];
        const int n = k + 1, id = parametersPerBand * k;
        b.index = k;
        b.sampleRate = (float)sampleRate;
        b.redesign = true;
        init_glide(b.on, id, "on_", n, 0.0f, fade, -1.7e38f, 1.7e38f);
        char name[32];
        text_printf(name, sizeof name, "type_%d", n);
        b.type.init(id + 1, name, 0.0f);
        init_glide(b.frequency, id + 2, "freq_", n, 1000.0f, glide, 20.0f, 20000.0f);
        init_glide(b.q, id + 3, "q_", n, 0.707f, glide, 0.01f, 100.0f);
        init_glide(b.gain, id + 4, "gain_", n, 0.0f, glide, -20.0f, 20.0f);
        addParameter(&b.on, 0);
        addParameter(&b.type, 0);
        addParameter(&b.frequency, 0);
        addParameter(&b.q, 0);
        addParameter(&b.gain, 0);
    }
}

void ChannelEq::parameterChanged(int id, intptr_t)
{
    if (id < 0 || id % parametersPerBand != 1 || id / parametersPerBand >= bandCount)
        return;
    Band &b = bands[id / parametersPerBand];
    b.redesign = true;
    memset(b.history, 0, sizeof b.history);
}

void ChannelEq::resetSmoothing()
{
    StandardModule::resetSmoothing();
    for (Band &b : bands)
    {
        b.redesign = true;
        memset(b.history, 0, sizeof b.history);
    }
}

// The type's integer part (toward zero, so -0.5 is 0), tested as a float first: converting a
// value as large as the range allows (1.7e38) to an integer would be undefined.
int ChannelEq::filterType(const Band &band)
{
    const float t = band.type.value;
    return t > -1.0f && t < 5.0f ? (int)t : -1;
}

void ChannelEq::design(Band &band, int filter)
{
    const float f =
        clamped(band.frequency.ramp.current * fast_exp2(band.frequency.autoModulator.ramp.current),
                20.0f, 20000.0f);
    const float q =
        clamped(band.q.ramp.current * fast_exp2(band.q.autoModulator.ramp.current), 0.01f, 100.0f);
    const float db =
        clamped(band.gain.ramp.current + band.gain.autoModulator.ramp.current, -20.0f, 20.0f);
    // Held at 0.49 of the rate: at rates below 40 kHz the top frequencies would reach half the
    // rate, where the poles leave the unit circle. Nothing changes at 44.1 kHz and above.
    const float highest = 0.49f * band.sampleRate;
    qel_biquad_design(&band.coefficients, sectionTypes[filter], db, f < highest ? f : highest, q,
                      6.2831855f / band.sampleRate);
}

void ChannelEq::process(int numFrames)
{
    const float *inLeft = inputBuffer(1), *inRight = inputBuffer(2);
    float *left = outputBuffer(1), *right = outputBuffer(2);
    if (inLeft == nullptr || inRight == nullptr || left == nullptr || right == nullptr ||
        numFrames <= 0)
        return;
    bypass_copy(inLeft, left, numFrames);
    bypass_copy(inRight, right, numFrames);
    for (Band &b : bands)
        runBand(b, left, right, numFrames);
}

void ChannelEq::runBand(Band &b, float *left, float *right, int numFrames)
{
    const int filter = filterType(b);
    t_smooth_var &on = b.on.ramp;
    t_smooth_var *glides[] = {&b.frequency.ramp, &b.frequency.autoModulator.ramp,
                              &b.q.ramp,         &b.q.autoModulator.ramp,
                              &b.gain.ramp,      &b.gain.autoModulator.ramp};
    if (b.redesign)
    {
        on.snapToTarget();
        for (t_smooth_var *glide : glides)
            glide->snapToTarget();
        memset(b.history, 0, sizeof b.history);
        if (filter >= 0)
            design(b, filter);
        b.redesign = false;
    }
    if (filter < 0 || (on.current == 0.0f && !on.isRamping()))
        return;
    // The gain enters the shelves and the peak only.
    const int shaping = filter >= 1 && filter <= 3 ? 6 : 4;
    bool gliding = on.isRamping();
    for (int k = 0; k < 6; ++k)
        gliding = gliding || glides[k]->isRamping();
    if (!gliding)
    {
        const t_qel_biquad c = b.coefficients;
        float h[4] = {b.history[0], b.history[1], b.history[2], b.history[3]};
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] = qel_biquad_tick(&c, left[i], h);
            right[i] = qel_biquad_tick(&c, right[i], h + 2);
        }
        memcpy(b.history, h, sizeof h);
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        bool redesign = false;
        for (int k = 0; k < shaping; ++k)
            redesign = redesign || glides[k]->isRamping();
        if (redesign)
            design(b, filter);
        const float xl = left[i], xr = right[i];
        const float yl = qel_biquad_tick(&b.coefficients, xl, b.history);
        const float yr = qel_biquad_tick(&b.coefficients, xr, b.history + 2);
        const bool fading = on.isRamping();
        const float w = on.current;
        left[i] = fading ? (1.0f - w) * xl + w * yl : yl;
        right[i] = fading ? (1.0f - w) * xr + w * yr : yr;
        for (t_smooth_var *glide : glides)
            glide->step();
        if (fading)
        {
            on.step();
            // A fade-out that lands stops the band here: the rest of the block stays dry, as
            // the blocks after it are, rather than jumping to the filtered signal.
            if (on.current == 0.0f && !on.isRamping())
                return;
        }
    }
}
