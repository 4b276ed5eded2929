// "channel_eq": a four-band parametric equaliser for a stereo signal. Each band is a high-pass,
// low shelf, peak, high shelf or low-pass section (type 0 to 4; any other type passes the signal)
// with a frequency, a Q and a gain that glide over 50 ms, each moved by a hidden companion
// (octaves, octaves, dB), and an on value that crossfades over 100 ms. Both channels share a
// band's coefficients; the coefficients follow the glides sample by sample and are otherwise
// designed only at the first block after a type change or a reset.
//   inputs 1, 2: left and right; outputs 1, 2: the equalised left and right
#pragma once

#include "modular/StandardModule.h"
#include "modules/effects/FiniteStateParameter.h"
#include "modules/effects/qel_biquad.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/ModulatableParameter.h"

class ChannelEq : public StandardModule
{
public:
    static constexpr const char *typeName = "channel_eq";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;
    static constexpr int bandCount = 4;
    static constexpr int parametersPerBand = 5; // on, type, freq, q, gain from id 5 (band - 1)

    ~ChannelEq() override = default;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

private:
    struct Band
    {
        FiniteStateParameter<DirectSmoothParameter> on;
        FiniteStateParameter<DirectParameter> type;
        FiniteStateParameter<ModulatableParameter<DirectSmoothParameter>> frequency;
        FiniteStateParameter<ModulatableParameter<DirectSmoothParameter>> q;
        FiniteStateParameter<ModulatableParameter<DirectSmoothParameter>> gain;
        int32_t index = 0;
        float sampleRate = 44100.0f;
        bool redesign = true; // at the next block: settle the glides, clear, design
        t_qel_biquad coefficients{0.0f, 0.0f, 0.0f, 0.0f, 1.0f}; // c1, c2, a1, a2, b0: flat
        float history[4] = {}; // w1, w2 of the left channel, then of the right
    };

    static int filterType(const Band &band); // 0 to 4, or -1 for a band that passes the signal
    static void design(Band &band, int filter);
    static void runBand(Band &band, float *left, float *right, int numFrames);

    Band bands[bandCount];
};
