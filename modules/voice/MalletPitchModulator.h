// "mallet_pitch_modulator": the pitch signals of a two-resonator voice. Inputs: 1 gate (high at
// 0.5 or more; it splits the block), 2 key pitch, 3 modulation added to both channels, 4
// velocity, 5 LFO. Outputs 1 and 3: base pitch of A and B; 2 and 4: their modulation, the LFO
// share + input 3 + a pitch envelope that starts each note at its velocity-scaled amount and
// falls linearly to 0.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "parameters/DirectParameter.h"

class MalletPitchModulator : public StandardModule
{
public:
    static constexpr const char *typeName = "mallet_pitch_modulator";
    static constexpr int inputCount = 5;
    static constexpr int outputCount = 4;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

    const SegmentEnvelope &getEnvelopeA() const { return envelopeA; }
    const SegmentEnvelope &getEnvelopeB() const { return envelopeB; }

private:
    struct Channel
    {
        DirectParameter basePitch;
        DirectParameter keyFollow;
        DirectParameter lfoAmount;
        DirectParameter envAmount;
        DirectParameter envTime;
        DirectParameter envVelMod;
    };

    void declare(Channel &c, int firstId, char suffix);
    static void startNote(SegmentEnvelope &e, const Channel &c, float velocity);

    SegmentEnvelope envelopeA;
    SegmentEnvelope envelopeB;
    Channel a;
    Channel b;
    bool gateWasHigh = false;
};
