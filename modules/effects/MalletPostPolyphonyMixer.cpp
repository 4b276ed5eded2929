/*
 * Mixes four inputs to stereo: the resonator keeps its two channels, while the mallet and noise
 * share one sum that goes equally to both sides.
 */
#include "modules/effects/MalletPostPolyphonyMixer.h"

void MalletPostPolyphonyMixer::setup(std::istream &)
{
    const int ramp = (int)(sampleRate * 0.01);
    // With these starting gains the resonator passes alone, since mallet and noise begin at 0.
    resonatorGain.init(resonatorGainId, "ResonatorGain", 1.0f, ramp, 0.0f, 1.7e38f);
    malletGain.init(malletGainId, "MalletGain", 0.0f, ramp, 0.0f, 1.7e38f);
    noiseGain.init(noiseGainId, "NoiseGain", 0.0f, ramp, 0.0f, 1.7e38f);
    for (DirectSmoothParameter *p : {&resonatorGain, &malletGain, &noiseGain})
        addParameter(p, 0);
}

void MalletPostPolyphonyMixer::process(int numFrames)
{
    const float *resonatorLeft = inputBuffer(1);
    const float *resonatorRight = inputBuffer(2);
    const float *mallet = inputBuffer(3);
    const float *noise = inputBuffer(4);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    // Without all six buffers the block is left unwritten and the ramps do not advance.
    if (resonatorLeft == nullptr || resonatorRight == nullptr || mallet == nullptr ||
        noise == nullptr || left == nullptr || right == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
    {
        const float r = resonatorGain.ramp.current;
        const float both = mallet[i] * malletGain.ramp.current + noise[i] * noiseGain.ramp.current;
        left[i] = resonatorLeft[i] * r + both;
        right[i] = both + resonatorRight[i] * r;
        // Stepped last, so both sides of a frame are computed from the same gain values.
        stepSmoothers();
    }
}
