#include "modules/voice/OxlinParvekCadet2FilterEnv.h"

#include "modular/setup_messages.h"
#include "modules/dsp/fast_exp2.h"

#include <math.h>

namespace
{
enum ParameterId
{
    decayId = 1,
    releaseId = 2,
    ampModId = 3,
    legatoId = 4,
};

enum Segment
{
    decaySegment = 0,
    releaseSegment = 1,
};

const float maximumOctaves = 64.0f; // keeps the amplitude factor a finite number

float finiteOr(float x, float otherwise)
{
    return isfinite(x) ? x : otherwise;
}
} // namespace

void OxlinParvekCadet2FilterEnv::setup(std::istream &)
{
    envelope.setSampleRate((float)sampleRate);
    envelope.retriggerGlide = true; // with no glide time: every gate-on jumps to 0
    envelope.retriggerGlideTime = 0.0f;
    envelope.addSegment(1.0f, 1.0f, 1, true);
    envelope.addSegment(1.0f, 0.1f, 0, false);
    decayTime.init(decayId, "decay", 1.0f);
    releaseTime.init(releaseId, "release", 0.1f);
    ampMod.init(ampModId, "amp_mod", 0.0f);
    legato.init(legatoId, "legato", 0.0f);
    addParameter(&decayTime, 0);
    addParameter(&releaseTime, 0);
    addParameter(&ampMod, 0);
    addParameter(&legato, 0);
    silent = false;
    amplitudeFactor = 1.0f;
    previousGate = 0.0f;
}

void OxlinParvekCadet2FilterEnv::parameterChanged(int id, intptr_t)
{
    // The envelope takes a negative or non-finite time as an instant segment.
    if (id == decayId)
        envelope.setSegmentTime(decaySegment, decayTime.value);
    else if (id == releaseId)
        envelope.setSegmentTime(releaseSegment, releaseTime.value);
}

void OxlinParvekCadet2FilterEnv::resetSmoothing()
{
    envelope.reset();
    silent = false;
}

int OxlinParvekCadet2FilterEnv::acceptsMessage(int kind)
{
    if (kind != SETUP_CAN_STOP_VOICE || !envelope.isIdle())
        return 0;
    return silent ? 1 : 0;
}

void OxlinParvekCadet2FilterEnv::process(int numFrames)
{
    const float *gateIn = inputBuffer(1);
    const float *modulation = inputBuffer(2);
    float *out = outputBuffer(1);
    float *gateOut = outputBuffer(2);
    if (gateIn == nullptr || modulation == nullptr || out == nullptr || gateOut == nullptr)
        return;
    const bool legatoOn = legato.value > 0.0f;
    bool allZero = true;
    for (int i = 0; i < numFrames; ++i)
    {
        // A sample that is no number counts as a closed gate and as the centre of the input, so
        // neither the accumulator nor a note's factor keeps it.
        const float x = finiteOr(gateIn[i], 0.0f);
        const float m = finiteOr(modulation[i], 0.5f) - 0.5f;
        const float p = previousGate;
        bool g;
        if (!legatoOn)
        {
            g = x > 0.1f;
            previousGate = x;
        }
        else
        {
            // A held gate keeps the accumulator at 0.95; at zero input it decays by 0.95 a
            // sample and closes the gate on the 44th.
            const float s = x + p;
            if (s > 1.0f)
            {
                g = true;
                previousGate = 0.95f;
            }
            else
            {
                previousGate = 0.95f * s;
                if (previousGate < 0.1f)
                {
                    previousGate = 0.0f;
                    g = false;
                }
                else
                    g = previousGate > 0.1f;
            }
        }
        if (p <= 0.1f && g)
        {
            float octaves = ampMod.value * m;
            octaves = octaves > maximumOctaves
                          ? maximumOctaves
                          : (octaves < -maximumOctaves ? -maximumOctaves : octaves);
            amplitudeFactor = fast_exp2(octaves);
        }
        const float v = envelope.gateWithModulation(g, m, m, 1);
        out[i] = (1.0f - v) * amplitudeFactor;
        gateOut[i] = g ? 1.0f : 0.0f;
        allZero = allZero && out[i] == 0.0f;
    }
    silent = allZero;
}
