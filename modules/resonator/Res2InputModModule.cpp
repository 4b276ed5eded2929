/*
 * Scales one signal by a power of two that can change at each sample.
 */
#include "modules/resonator/Res2InputModModule.h"

#include "modules/resonator/exponential_gain.h"

void Res2InputModModule::process(int numFrames)
{
    const float *in = inputBuffer(1);
    const float *exponent = inputBuffer(2);
    float *out = outputBuffer(1);
    if (in == nullptr || exponent == nullptr || out == nullptr || numFrames <= 0)
        return;
    ExponentialGain gain;
    // Primes the stored factor; exponent 1 doubles the signal and -1 halves it.
    gain.start(exponent[0]);
    for (int i = 0; i < numFrames; ++i)
        out[i] = in[i] * gain.at(exponent[i]);
}
