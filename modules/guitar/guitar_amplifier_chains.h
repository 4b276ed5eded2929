// The signal chains of the two-channel guitar amplifiers. Channel 1: an optional bright "bite"
// (two 125 Hz high-passes and a +3 dB shelf at 700 Hz), a 700 Hz punch peak, the drive gain, one
// oversampled shaper, a DC blocker and the level gain. Channel 2: a 500 Hz high-pass at -10 dB,
// a shaper, a DC blocker, 20 dB plus the drive into a power shaper, the level gain, the growl
// shelves and a +15 dB bass peak at 125 Hz. Both end in the EQ shelves (125 Hz and 3200 Hz), an
// output shaper and a DC blocker, in an order of each channel's own. Coefficients and gains
// glide over 30 samples and one millisecond; the shapers are never reset.
#pragma once

#include "modules/dsp/AsymWaveshapers.h"
#include "modules/dsp/RampedBiquad.h"
#include "parameters/SmoothVar.h"

#include <stdint.h>

class GuitarAmplifierChains
{
public:
    // The eight levels, in decibels, in the order of their parameters.
    enum Level
    {
        CHANNEL1_DRIVE,
        CHANNEL1_PUNCH,
        CHANNEL1_LEVEL,
        CHANNEL2_DRIVE,
        CHANNEL2_GROWL,
        CHANNEL2_LEVEL,
        EQ_LOW,
        EQ_HIGH,
        LEVEL_COUNT
    };
    struct LevelSetting
    {
        const char *name;
        float minimum, maximum, defaultValue;
    };
    static const LevelSetting levelSettings[LEVEL_COUNT];
    static constexpr int maxFrames = 512;

    // The sample rate of every section and gain, the gains' ramp of rate / 1000 samples and the
    // fixed sections' designs, settled.
    void setup(int sampleRate);
    // A level of v + m dB reaches its gain or design; with `glide` it ramps there, otherwise
    // it lands at once with the section's history cleared. A level whose gain is no finite
    // positive number changes nothing.
    void setLevel(Level level, double decibels, bool glide);
    // The channel's sections settled and cleared and its gains settled, then the EQ shelves.
    void resetChannel(bool channel2);

    // n frames of in into out; out may be in.
    void processChannel1(const float *in, float *out, int n, bool bite);
    void processChannel2(const float *in, float *out, int n);

    RampedBiquad biteHighpass{}, biteFirstOrderHighpass{}, biteShelf{}, punchFilter{};
    SmoothVar channel1DriveGain;
    Asym3Waveshaper<MalvaneOversampler4x, 4> channel1Shaper{7, 1};
    RampedBiquad channel1DcBlocker{};
    SmoothVar channel1LevelGain;
    RampedBiquad channel2Highpass{};
    SmoothVar channel2DriveGain;
    Asym3Waveshaper<MalvaneOversampler4x, 4> channel2Shaper{7, 1};
    RampedBiquad channel2DcBlocker{}, growlLowShelf{}, growlHighShelf{};
    Asym1Waveshaper<MalvaneOversampler4x, 4> powerShaper{-0.15f, 0.15f, -1.0f, 1.0f};
    SmoothVar channel2LevelGain;
    RampedBiquad channel2BassPeak{};
    Asym3Waveshaper<MalvaneOversampler4x, 4> outputShaper{7, 1};
    RampedBiquad outputDcBlocker{}, eqLowShelf{}, eqHighShelf{};

private:
    void runChannel1(const float *in, float *out, int n, bool bite);
    void runChannel2(const float *in, float *out, int n);

    float a[maxFrames] = {}, b[maxFrames] = {}; // scratch between the passes
};
