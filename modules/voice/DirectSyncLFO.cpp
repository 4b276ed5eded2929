/*
 * Draws a waveform from the phase of a tempo clock and scales it by two ramped gains.
 * parameterChanged passes settings on to the clock and the waveform. process advances the clock
 * once per sample in each of its three paths (muted, steady gains, ramping gains), so the phase
 * keeps time whichever is taken. A restart is requested through the clock's restartPending flag,
 * set by restart or by a gate rise.
 */
#include "modules/voice/DirectSyncLFO.h"

#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/voice/lfo_phase.h"

namespace
{
enum ParameterId
{
    onId = 1,
    gainId = 2,
    waveshapeId = 3,
    pulseWidthId = 4,
    lfoSyncId = 5,
    lfoRateId = 6,
    resetOnGateId = 7,
    dephaseId = 8,
    kp7CompatibilityId = 9,
};

const float unbounded = 1.7e38f;

// Both ends are tested because a ramp leaving 0, or still falling towards it, must be heard.
bool atRestOnZero(const DirectSmoothParameter &p)
{
    return p.ramp.current == 0.0f && p.ramp.target == 0.0f;
}

// Rounds half up; the range of the parameter keeps the sum far from the int limits.
int rounded(float v)
{
    return (int)floorf(v + 0.5f);
}
} // namespace

void DirectSyncLFO::setup(std::istream &)
{
    clock.init((float)sampleRate);
    clock.lastClock = 0.0f;
    waveform.init();
    lastGate = false;

    const int ramp = (int)((float)sampleRate * 0.05f); // 50 ms
    on.init(onId, "On", 1.0f, ramp, 0.0f, unbounded);
    gain.init(gainId, "Gain", 1.0f, ramp, 0.0f, unbounded);
    waveshape.init(waveshapeId, "Waveshape", 0.0f, 0.0f, 6.0f);
    pulseWidth.init(pulseWidthId, "PulseWidth", 0.5f, 0.0f, 1.0f);
    lfoSync.init(lfoSyncId, "LfoSync", 0.0f, 0.0f, 24.0f);
    lfoRate.init(lfoRateId, "LfoRate", 120.0f, 5.9604645e-8f, unbounded);
    resetOnGate.init(resetOnGateId, "ResetOnGate", 0.0f, 0.0f, 1.0f);
    dephase.init(dephaseId, "Dephase", 0.0f, 0.0f, 1.0f);
    kp7Compatibility.init(kp7CompatibilityId, "KP7Compatibility", 0.0f, 0.0f, 1.0f);

    addParameter(&on, 0);
    addParameter(&gain, 0);
    addParameter(&waveshape, 0);
    addParameter(&pulseWidth, 0);
    addParameter(&lfoSync, 0);
    addParameter(&lfoRate, 0);
    addParameter(&resetOnGate, 0);
    addParameter(&dephase, 0);
    addParameter(&kp7Compatibility, 0);
    // process looks at the gate at sample 0 alone, so it relies on blocks being split at this
    // input's edges.
    triggerInput = 3;
}

void DirectSyncLFO::restart()
{
    on.ramp.snapToTarget();
    gain.ramp.snapToTarget();
    clock.restartPending = true;
}

void DirectSyncLFO::followSync()
{
    // A setting below 0.5 rounds to 0 and runs free at lfoRate; from 0.5 up it selects a division,
    // held to the last table entry when it lies beyond the table.
    int i = rounded(lfoSync.value);
    if (i <= 0)
    {
        clock.setExternalSync(false);
        clock.setTempo(lfoRate.value);
        return;
    }
    if (i >= TEMPO_DIVISION_COUNT)
        i = TEMPO_DIVISION_COUNT - 1;
    clock.setExternalSync(true);
    // The table counts beats and cycleLength counts groups of four: a 2-beat division gives 0.5.
    clock.cycleLength = 0.25f * tempo_division_beats()[i];
}

void DirectSyncLFO::parameterChanged(int id, intptr_t)
{
    switch (id)
    {
        case lfoSyncId:
        case lfoRateId:
            followSync();
            break;
        case pulseWidthId:
            waveform.setPulseWidth(pulseWidth.value);
            break;
        case dephaseId:
        {
            const float d = dephase.value;
            // The phase moves by the change in offset, so the running cycle keeps its place: from
            // phase 0.3 and offset 0, a dephase of 0.25 gives 0.55, and going back to 0 gives 0.3
            // again. The old startPhase must be read before it is replaced.
            clock.phase = lfo_phase_fold(clock.phase + d - clock.startPhase);
            clock.startPhase = d;
            break;
        }
        case waveshapeId:
            switch (rounded(waveshape.value))
            {
                case 0:
                    waveform.kind = LfoWaveform::sine;
                    break;
                case 1:
                    waveform.kind = LfoWaveform::triangle;
                    break;
                case 2:
                    // The compatibility switch counts only at the moment the shape is chosen.
                    waveform.kind = kp7Compatibility.value >= 0.5f ? LfoWaveform::invertedSquare
                                                                   : LfoWaveform::square;
                    break;
                case 3:
                    waveform.kind = LfoWaveform::sampleAndHold;
                    break;
                case 4:
                    waveform.kind = LfoWaveform::drawnRandomRamp;
                    break;
                case 5:
                    waveform.kind = LfoWaveform::skewedTriangle;
                    break;
                // A setting that rounds to 6 is within the parameter's range but selects no shape,
                // so the previous one stays.
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void DirectSyncLFO::process(int numFrames)
{
    const float *clockIn = inputBuffer(1);
    const float *triggerIn = inputBuffer(2);
    const float *gateIn = inputBuffer(3);
    float *out = outputBuffer(1);
    if (clockIn == nullptr || triggerIn == nullptr || gateIn == nullptr || out == nullptr ||
        numFrames <= 0)
        return;
    // One factor serves the whole block: a modulation of 1 doubles the speed, and a value that is
    // not finite counts as 0, a factor of 1.
    const float f = fast_exp2(lfo_finite_or_zero(lfoRate.autoModulator.getValue()));

    const bool g = gateIn[0] >= 0.5f;
    if (g != lastGate)
    {
        // Set before any path advances the clock, so the restart belongs to this block.
        if (g && resetOnGate.value > 0.5f)
            clock.restartPending = true;
        lastGate = g;
    }

    // Either gain resting at 0 silences the product. A ramp of the other one stands still
    // meanwhile, since this path steps neither.
    if (atRestOnZero(on) || atRestOnZero(gain))
    {
        // Muted: the clock runs on so that unmuting resumes mid-cycle, but nothing is drawn.
        for (int i = 0; i < numFrames; ++i)
        {
            clock.advance(clockIn[i], triggerIn[i], f);
            out[i] = 0.0f;
        }
        return;
    }
    if (on.ramp.remaining <= 0 && gain.ramp.remaining <= 0)
    {
        const float k = on.ramp.current * gain.ramp.current;
        for (int i = 0; i < numFrames; ++i)
            out[i] = waveform.value(clock.advance(clockIn[i], triggerIn[i], f)) * k;
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        const float v = waveform.value(clock.advance(clockIn[i], triggerIn[i], f));
        // The gains are applied before they step, so each sample uses the level its predecessor
        // left.
        out[i] = v * on.ramp.current * gain.ramp.current;
        on.ramp.step();
        gain.ramp.step();
    }
}
