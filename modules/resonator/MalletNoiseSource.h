// "mallet_noise_source": the noise of a mallet strike. On each rising gate, sample-and-hold noise
// (or single-sample impulses in Dirac mode) at a set density, shaped by a sustained or a one-shot
// envelope, filtered by two sections of one of four kinds or by a ten-band bank, scaled by a gain
// that glides per millisecond, and added to a passed-through input. Levels, density and cutoff
// follow pitch, velocity and LFO (octaves per unit) and a modulation envelope.
//   inputs 1 gate (and trigger), 2 pitch, 3 velocity, 4 LFO, 5 audio passed on; output 1
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "modules/resonator/LehmerNoise.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/FiniteDirectParameter.h"

class MalletNoiseSource : public StandardModule
{
public:
    static constexpr const char *typeName = "mallet_noise_source";
    static constexpr int inputCount = 5;
    static constexpr int outputCount = 1;

    enum ParameterId
    {
        onOffId = 1,
        volumeId,
        volumePitchModId,
        volumeVelModId,
        volumeLfoModId,
        densityId,
        densityEnvModId,
        densityPitchModId,
        densityVelModId,
        densityLfoModId,
        filterTypeId,
        filterCutoffId,
        filterQId,
        filterWidthId,
        filterEnvModId,
        filterPitchModId,
        filterVelModId,
        filterLfoModId,
        mixVolumeId,
        envTypeId,
        delayId,
        attackId,
        holdId,
        decayId,
        sustainId,
        releaseId,
        diracId,
        filterBankAmp1Id,
    };
    static constexpr int directCount = diracId;
    static constexpr int bandCount = 10;

    enum EnvelopeIndex
    {
        sustainedModulation,
        sustainedAmplitude,
        oneShotModulation,
        oneShotAmplitude,
        envelopeCount
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    void updateFilter(float pitch, float velocity, float envelope, float lfo, bool rise);

    // Restarts the generator from a chosen state (setup seeds it from the clock).
    void seed(uint64_t s) { noise.seed(s); }
    uint32_t randomState() const { return noise.state; }
    float heldValue() const { return held; }
    float restrikeFactor() const { return restrike; }
    const t_smooth_var &gainRamp() const { return gain; }
    const SegmentEnvelope &envelope(int k) const { return envelopes[k]; }
    const RampedBiquad &filterSection(int k) const { return k == 1 ? section1 : section2; }
    float bankAmplitude(int band) const { return bankAmps[band].ramp.current; }
    int controlPeriod() const { return period; }

private:
    float value(int id) const { return direct[id - 1].value; }
    void renderChunk(float *out, const float *mix, int length, bool gateOn, int pair);
    float filterSample(float x);
    void setBank();

    FiniteDirectParameter direct[directCount];
    DirectSmoothParameter bankAmps[bandCount];
    SegmentEnvelope envelopes[envelopeCount];
    RampedBiquad section1{}, section2{};
    RampedBiquad bank[2 * bandCount] = {};
    t_smooth_var gain{};
    LehmerNoise noise;
    int period = 1;     // samples per control chunk (and of the gain ramp)
    int decimation = 1; // a draw every this many samples
    float drawRate = 44100.0f;
    float diracAmplitude = 1.0f;
    float held = 0.0f;
    int drawCounter = 0;
    float chunkDrawProbability = 0.0f;
    bool previousGate = false;
    float previousPitch = 10000.0f;
    float previousVelocityGain = 1.0f;
    float restrike = 1.0f;
};
