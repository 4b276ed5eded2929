// "opv2_filter_env": a decay-release filter envelope. Input 1 gate, input 2 modulation centred on
// 0.5; output 1 = (1 - envelope) x the note's amplitude factor, which each note start sets to
// 2^(amp_mod x (input 2 - 0.5)); output 2 = the gate after the legato rule. The envelope rises
// exponentially over "decay" while the gate is held and linearly over "release" after it.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "parameters/DirectParameter.h"

class OxlinParvekCadet2FilterEnv : public StandardModule
{
public:
    static constexpr const char *typeName = "opv2_filter_env";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    // Kind 12 (can the voice stop?): while the envelope is idle, whether the last block's first
    // output was all zeros.
    int acceptsMessage(int kind) override;

    const SegmentEnvelope &getEnvelope() const { return envelope; }
    float getAmplitudeFactor() const { return amplitudeFactor; }

private:
    SegmentEnvelope envelope;
    DirectParameter decayTime;
    DirectParameter releaseTime;
    DirectParameter ampMod;
    DirectParameter legato;
    bool silent = false;
    float amplitudeFactor = 1.0f;
    float previousGate = 0.0f; // the gate input last seen, or the legato accumulator
};
