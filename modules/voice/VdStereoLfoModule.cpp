/*
 * Produces two related LFO signals from a pair of phases and increments. Parameter changes edit
 * the left channel's phase or increment first and then derive the right one through linkRight, so
 * the left is the reference throughout. The audio block reads both waveforms at their phases,
 * advances them and wraps them sample by sample. With sync on and a transport present, it also
 * renews the increments from the host in each block.
 */
#include "modules/voice/VdStereoLfoModule.h"

#include "modules/voice/lfo_choices.h"
#include "modules/voice/lfo_phase.h"

namespace
{
enum ParameterId
{
    onOffId = 65535,
    waveformId = 1,
    rateId = 2,
    syncId = 3,
    syncRateId = 4,
    amountId = 5,
    stereoModeId = 6,
    relativeSpinId = 7,
    relativePhaseId = 8,
    phaseId = 9,
};
} // namespace

void VdStereoLfoModule::setup(std::istream &)
{
    onOff.init(onOffId, 1, "on_off", "Off", "On");
    waveform.initFromList(waveformId, 0, "waveform", lfo_waveform_labels());
    rate.init(rateId, 0.01f, 10.0f, 2.0f, "rate", 3);
    sync.init(syncId, 0, "sync", "Off", "On");
    syncRate.initFromList(syncRateId, 13, "sync_rate", lfo_sync_length_labels());
    amount.init(amountId, 0.0f, 1.0f, 1.0f, sampleRate / 1000, "amount", 22);
    stereoMode.init(stereoModeId, 1, "stereo_mode", "Spin", "Phase");
    relativeSpin.init(relativeSpinId, 0.0f, 1.0f, 0.5f, "relative_spin", 6);
    relativePhase.init(relativePhaseId, 0.0f, 1.0f, 0.0f, "relative_phase", 1);
    phase.init(phaseId, 0.0f, 1.0f, 0.0f, "phase", 1);

    waveforms[0].init();
    waveforms[1].init();
    phases[0] = phases[1] = 0.0f;
    increments[0] = increments[1] = 0.0f;
    speedFactor = 1.0f;
    // Reference for the first phase change, which is applied as a difference from this value.
    lastPhaseParameter = phase.getValue();

    addParameter(&onOff, 0);
    addParameter(&waveform, 0);
    addParameter(&rate, 0);
    addParameter(&sync, 0);
    addParameter(&syncRate, 0);
    addParameter(&amount, 0);
    addParameter(&stereoMode, 0);
    addParameter(&relativeSpin, 0);
    addParameter(&relativePhase, 0);
    addParameter(&phase, 0);
}

// Cycles per sample: 2 Hz at 48000 Hz gives about 0.0000417.
float VdStereoLfoModule::freeIncrement() const
{
    return rate.getValue() / (float)sampleRate;
}

float VdStereoLfoModule::hostIncrement() const
{
    return syncedIncrement(syncRate.getMidiValue());
}

// Call after any change to the left phase or increment. In spin mode only the right speed follows
// (relative spin 0.5 makes it 1.5 times the left) and the right phase runs on; otherwise the right
// phase is set again at its offset from the left.
void VdStereoLfoModule::linkRight()
{
    if (spinning())
        increments[1] = (1.0f + relativeSpin.getValue()) * increments[0];
    else
    {
        phases[1] = lfo_phase_wrap(phases[0] + relativePhase.getValue());
        increments[1] = increments[0];
    }
}

void VdStereoLfoModule::spinRightPhase()
{
    phases[1] = lfo_phase_wrap((1.0f + relativeSpin.getValue()) * phases[0]);
}

void VdStereoLfoModule::parameterChanged(int id, intptr_t how)
{
    switch (id)
    {
        case onOffId:
            if (how == PARAMETER_SET_BY_MESSAGE && onOff.getMidiValue() == 1)
                StandardModule::resetSmoothing();
            break;
        case relativePhaseId:
        case relativeSpinId:
        case stereoModeId:
            linkRight();
            // linkRight leaves the phases alone in spin mode, so entering it needs this step;
            // moving the spin amount alone causes no phase jump.
            if (id == stereoModeId && spinning())
                spinRightPhase();
            break;
        case phaseId:
            // The running phase moves by the parameter's change: from 0.2 to 0.5, a phase of 0.6
            // becomes 0.9. A downward move can make the sum negative, hence the fold. The old
            // value must be replaced only after this.
            phases[0] = lfo_phase_fold(phases[0] + phase.getValue() - lastPhaseParameter);
            linkRight();
            lastPhaseParameter = phase.getValue();
            break;
        case syncId:
            // Sync without a transport runs at the free rate, but still counts as synced, so spin
            // stays off.
            if (synced() && hasTransport())
                increments[0] = hostIncrement();
            else
            {
                increments[0] = freeIncrement();
                if (spinning())
                    spinRightPhase();
            }
            linkRight();
            break;
        case rateId:
            // Nothing is lost by skipping this: switching sync off reads the rate afresh.
            if (synced())
                break;
            increments[0] = freeIncrement();
            linkRight();
            break;
        case waveformId:
        {
            const int choice = waveform.getMidiValue();
            speedFactor = chooseWaveform(waveforms[0], choice);
            chooseWaveform(waveforms[1], choice);
            break;
        }
        default:
            break;
    }
}

void VdStereoLfoModule::process(int numFrames)
{
    float *out[2] = {outputBuffer(1), outputBuffer(2)};
    if (out[0] == nullptr || out[1] == nullptr)
        return;
    // While off, phases and smoothers stand still, so the LFO resumes where it stopped.
    if (onOff.getMidiValue() == 0)
    {
        for (int i = 0; i < numFrames; ++i)
            out[0][i] = out[1][i] = 0.0f;
        return;
    }
    if (synced() && hasTransport())
    {
        if (transportStarted())
        {
            phases[0] = phase.getValue();
            phases[1] = lfo_phase_wrap(phase.getValue() + relativePhase.getValue());
        }
        // Renewed in each block to follow tempo changes; both channels are equal because spin is
        // off while synced.
        increments[0] = increments[1] = hostIncrement();
    }
    const bool spin = spinning();
    for (int i = 0; i < numFrames; ++i)
    {
        const float gain = amount.value.getValue();
        for (int c = 0; c < 2; ++c)
        {
            LfoWaveform &w = waveforms[c];
            out[c][i] = gain * w.value(phases[c]);
            phases[c] += increments[c] * speedFactor;
            if (phases[c] >= 1.0f)
            {
                // Channel 0 is handled first, so with a zero phase offset the right channel copies
                // the value the left has just drawn in the same sample.
                if (spin || c == 0)
                    w.drawRandom();
                else
                {
                    // Phase-locked, both channels play one random sequence.
                    w.previousValue = w.heldValue;
                    w.heldValue = waveforms[0].heldValue;
                }
                phases[c] = lfo_phase_wrap(phases[c]);
            }
        }
        stepSmoothers();
    }
}
