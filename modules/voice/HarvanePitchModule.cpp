/*
 * Sums two pitch inputs and a tuning offset for each sample and, unless the envelope amount is 0,
 * adds or subtracts an envelope. setup builds a two-segment envelope, and parameterChanged writes
 * amount, amount modulation and time into those segments by index, so the order of the addSegment
 * calls must match the indices used there. process reads the tuning and the amount once per block,
 * while the gate and level modulation reach the envelope sample by sample.
 */
#include "modules/voice/HarvanePitchModule.h"

#include <math.h>

namespace
{
enum ParameterId
{
    amountId = 1,
    amountModId = 2,
    timeId = 3,
    fineTuneId = 4,
    transposeId = 5,
};
} // namespace

void HarvanePitchModule::setup(std::istream &)
{
    amount.init(amountId, -1.0f, 1.0f, 0.0f, "pitch_env_amount", 22);
    amountMod.init(amountModId, -1.0f, 1.0f, 0.0f, "pitch_env_amount_mod", 22);
    time.init(timeId, 0.001f, 10.0f, 0.5f, "pitch_env_time", 14);
    fineTune.init(fineTuneId, -0.5f, 0.5f, 0.0f, "fine_tune", 22);
    transpose.init(transposeId, -48.0f, 48.0f, 0.0f, "transpose", 22);
    envelope.setSampleRate((float)sampleRate);
    envelope.addSegment(1.0f, 0.0f, 0, false);
    envelope.addSegment(0.0f, 0.5f, 1, false);
    addParameter(&amount, 0);
    addParameter(&amountMod, 0);
    addParameter(&time, 0);
    addParameter(&fineTune, 0);
    addParameter(&transpose, 0);
}

void HarvanePitchModule::parameterChanged(int id, intptr_t)
{
    switch (id)
    {
        case amountId:
            // The segment holds only the size of the amount and process applies the sign: -0.25
            // sends the envelope up to 0.25, which is then subtracted.
            envelope.setSegmentLevel(0, fabsf(amount.getValue()));
            break;
        case amountModId:
            // Kept for the saved state: the segment it modulates is always instant.
            envelope.setSegmentLevelModDepth(0, amountMod.getValue());
            break;
        case timeId:
            envelope.setSegmentTime(1, time.getValue());
            break;
        default:
            break;
    }
}

void HarvanePitchModule::resetSmoothing()
{
    envelope.reset();
}

void HarvanePitchModule::process(int numFrames)
{
    const float *gate = inputBuffer(1);
    const float *pitchA = inputBuffer(2);
    const float *pitchB = inputBuffer(3);
    const float *levelMod = inputBuffer(4);
    float *out = outputBuffer(1);
    if (gate == nullptr || pitchA == nullptr || pitchB == nullptr || levelMod == nullptr ||
        out == nullptr)
        return;
    // One twelfth turns semitones into octaves: transpose 7 and fine tune 0.5 give 7.5 / 12 =
    // 0.625.
    const float base = (fineTune.getValue() + transpose.getValue()) * 0.083333336f;
    const float a = amount.getValue();
    // This path does not step the envelope, so it sees no gate changes while the amount is 0.
    if (a == 0.0f)
    {
        for (int i = 0; i < numFrames; ++i)
            out[i] = pitchA[i] + pitchB[i] + base;
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        const float v = envelope.gate(gate[i] > 0.5f, levelMod[i]);
        out[i] = a > 0.0f ? v + base + pitchA[i] + pitchB[i] : pitchA[i] + pitchB[i] + base - v;
    }
}
