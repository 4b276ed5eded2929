/*
 * Builds one gain parameter for each input and output pair at setup, then mixes a block output by
 * output, adding the inputs whose gain is not zero.
 */
#include "modules/voice/DirectModulationMatrixModule.h"

#include "modular/port.h"

#include <string.h>
#include <string>

void DirectModulationMatrixModule::setup(std::istream &args)
{
    int in = 0, out = 0;
    if (!(args >> in >> out))
        return; // the adapter refuses a text without both counts
    if (in < 0 || out < 0 || in > maxCount || out > maxCount)
    {
        refuseSetup("the input and output counts are not 0 to 128");
        return;
    }
    sources = in;
    destinations = out;
    module_set_port_counts(owner, in, out);
    // Sized once before the loop: the parameters are registered by address, and later growth of
    // the vector could move them.
    gains.resize((size_t)in * (size_t)out);
    for (int i = 1; i <= in; ++i)
        for (int o = 1; o <= out; ++o)
        {
            // With 4 outputs, input 2 to output 3 gets id 1 x 4 + 2 = 6, which is also its index
            // in gains.
            const int id = (i - 1) * out + (o - 1);
            DirectParameter &g = gains[(size_t)id];
            g.init(id, ("mod_" + std::to_string(i) + "_to_" + std::to_string(o)).c_str(), 0.0f);
            g.changed = true;
            addParameter(&g, 0);
        }
}

void DirectModulationMatrixModule::release()
{
    // Swapping with an empty vector lets go of the memory, which clear need not do; the zero
    // counts then keep process off the gains.
    std::vector<DirectParameter>().swap(gains);
    sources = destinations = 0;
}

void DirectModulationMatrixModule::process(int numFrames)
{
    if (numFrames <= 0)
        return;
    for (int o = 1; o <= destinations; ++o)
    {
        float *out = outputBuffer(o);
        if (out == nullptr)
            continue;
        memset(out, 0, (size_t)numFrames * sizeof(float));
        for (int i = 1; i <= sources; ++i)
        {
            const float g = gains[(size_t)((i - 1) * destinations + (o - 1))].value;
            const float *in = inputBuffer(i);
            // Skipping a zero gain saves the inner loop and keeps an infinite or NaN input out of
            // the sum, since 0 times either is NaN.
            if (g == 0.0f || in == nullptr)
                continue;
            for (int k = 0; k < numFrames; ++k)
                out[k] += g * in[k];
        }
    }
}
