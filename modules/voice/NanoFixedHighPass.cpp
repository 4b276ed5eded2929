#include "modules/voice/NanoFixedHighPass.h"

#include "modules/voice/nano_ports.h"

#include <float.h>
#include <math.h>

void NanoFixedHighPass::init(float newSampleRate)
{
    sampleRate = newSampleRate;
    nano_port_init(kCutoff, "kCutoff", 0.01f, sampleRate * 0.5f, 1000.0f);
    nano_port_init(kQ, "kQ", 1e-5f, FLT_MAX, 0.70710677f);
    nano_port_init(kGain, "kGain", 0.0f, FLT_MAX, 1.0f);
    // Below 6122 Hz the corner would lie at or past half the rate, where the tangent turns
    // negative and g + 1 can reach 0; it stays below, as every engine's frequency does.
    const float corner = fminf(3000.0f, 0.49f * sampleRate);
    const float g = tanf(3.1415927f * corner / sampleRate);
    a = (g - 1.0f) / (g + 1.0f);
    b0 = 4.1f / (g + 1.0f);
    b1 = -4.1f / (g + 1.0f);
    w = 0.0f;
}

void NanoFixedHighPass::process(int count)
{
    if (input == nullptr)
        return;
    if (count > frameCapacity)
        count = frameCapacity;
    float state = w;
    for (int j = 0; j < count; ++j)
    {
        const float next = input[j] + 1e-22f - a * state; // the constant keeps denormals away
        output[j] = b0 * next + b1 * state;
        state = next;
    }
    w = isfinite(state) ? state : 0.0f;
}
