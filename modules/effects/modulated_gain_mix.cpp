/*
 * Sets up the gains of a mixer and sums its inputs, each sample multiplied by a gain that may be
 * gliding. The setup initialises the gains and registers them with the module, whose smoothers the
 * mixing loop then advances.
 */
#include "modules/effects/modulated_gain_mix.h"

#include <string>

namespace
{
const int maxGains = 4;

float effective(const t_modulated_gain &g)
{
    const float v = g.ramp.current + g.autoModulator.ramp.current;
    return v < g.minimum ? g.minimum : (g.maximum < v ? g.maximum : v);
}
} // namespace

void modulated_gain_mix_setup(StandardModule &module, t_modulated_gain *gains, int count)
{
    for (int k = 0; k < count; ++k)
    {
        const std::string name = "Gain" + std::to_string(k + 1);
        gains[k].init(k + 1, name.c_str(), 1.0f, module.getSampleRate() / 100, 0.0f, 1.7e38f);
        module.addParameter(&gains[k], 0);
    }
}

void modulated_gain_mix(StandardModule &module, t_modulated_gain *gains, int count, int numFrames)
{
    const float *in[maxGains] = {};
    float *out = module.outputBuffer(1);
    // The pointer array holds four entries, so inputs beyond the fourth are left out.
    count = count < maxGains ? count : maxGains;
    for (int k = 0; k < count; ++k)
        if ((in[k] = module.inputBuffer(k + 1)) == nullptr)
            return;
    if (out == nullptr)
        return;
    // Read once per block; while a ramp runs, each sample uses the gains before they step.
    const bool settled = module.smoothersAtRest();
    for (int i = 0; i < numFrames; ++i)
    {
        float sum = 0.0f;
        for (int k = 0; k < count; ++k)
            sum += in[k][i] * effective(gains[k]);
        out[i] = sum;
        if (!settled)
            module.stepSmoothers();
    }
}
