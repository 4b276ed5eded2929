/*
 * Steps a phase through the chosen waveform and scales the result by a smoothed amount and a
 * modulation factor. increment, in cycles per sample, comes from the free rate or from the host
 * tempo: parameterChanged sets it on edits, and process renews it each block while synced to a
 * transport. When retriggering is switched off, the voices are brought to one common phase, since
 * their gates no longer restart them.
 */
#include "modules/voice/HarvaneCustomLfoModule.h"

#include "modules/dsp/fast_exp2.h"
#include "modules/voice/lfo_choices.h"
#include "modules/voice/lfo_phase.h"

#include <string.h>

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
    phaseId = 7,
    retrigId = 8,
};

// 2^m for a modulation input, m held within 64 octaves so that the factor stays finite and a
// zero waveform value times it stays 0.
float octaves(float m)
{
    m = lfo_finite_or_zero(m);
    return fast_exp2(m > 64.0f ? 64.0f : (m < -64.0f ? -64.0f : m));
}
} // namespace

void HarvaneCustomLfoModule::setup(std::istream &)
{
    onOff.init(onOffId, 1, "on_off", "Off", "On");
    waveformChoice.initFromList(waveformId, 0, "waveform", lfo_waveform_labels());
    rate.init(rateId, 0.01f, 10.0f, 2.0f, "rate", 3);
    sync.init(syncId, 0, "sync", "Off", "On");
    syncRate.initFromList(syncRateId, 13, "sync_rate", lfo_sync_length_labels());
    amount.init(amountId, 0.0f, 1.0f, 1.0f, sampleRate / 1000, "amount", 11);
    phaseParameter.init(phaseId, 0.0f, 1.0f, 0.0f, "phase", 1);
    retrig.init(retrigId, 1, "retrig", "Off", "On");

    phase = 0.0f;
    increment = 0.0f;
    speedFactor = 1.0f;
    waveform.init();
    // Taken after the parameter's init, so the first phase edit is measured from its initial
    // value.
    lastPhaseParameter = phaseParameter.getValue();
    lastTrigger = false;
    lastAmountInput = lastRateInput = 0.0f;
    amountFactor = rateFactor = 1.0f;

    addParameter(&onOff, 0);
    addParameter(&waveformChoice, 0);
    addParameter(&rate, 0);
    addParameter(&sync, 0);
    addParameter(&syncRate, 0);
    addParameter(&amount, 0);
    addParameter(&phaseParameter, 0);
    addParameter(&retrig, 0);
}

void HarvaneCustomLfoModule::alignVoices()
{
    if (owner == nullptr)
        return;
    for (t_module_node *node = owner->slaves; node != nullptr; node = node->next)
    {
        t_module *voice = node->module;
        // The list may hold modules of other types; the type name is checked first because the
        // cast below is valid for this class alone.
        if (voice == nullptr || voice == owner || voice->type_name == nullptr ||
            strcmp(voice->type_name, typeName) != 0)
            continue;
        static_cast<HarvaneCustomLfoModule *>(standard_module_of(voice))->phase = phase;
    }
}

void HarvaneCustomLfoModule::parameterChanged(int id, intptr_t how)
{
    switch (id)
    {
        case onOffId:
            // process does not step the smoothers while off, so switching on resets them rather
            // than resuming an old glide.
            if (how == PARAMETER_SET_BY_MESSAGE && onOff.getMidiValue() == 1)
                StandardModule::resetSmoothing();
            break;
        case retrigId:
            if (!retriggers())
                alignVoices();
            break;
        case phaseId:
            // Shifts by the difference and leaves the cycle running: at phase 0.5, an edit from 0
            // to 0.25 gives 0.75.
            phase = lfo_phase_fold(phase + phaseParameter.getValue() - lastPhaseParameter);
            lastPhaseParameter = phaseParameter.getValue();
            break;
        case syncId:
            // Without a transport a synced LFO takes the free rate; 2 Hz at 48000 Hz is an
            // increment of 2 / 48000, about 0.0000417.
            if (synced() && hasTransport())
                increment = syncedIncrement(syncRate.getMidiValue());
            else
                increment = rate.getValue() / (float)sampleRate;
            break;
        case rateId:
            if (!synced())
                increment = rate.getValue() / (float)sampleRate;
            break;
        case waveformId:
        {
            const int choice = waveformChoice.getMidiValue();
            speedFactor = chooseWaveform(waveform, choice);
            break;
        }
        default:
            break;
    }
}

void HarvaneCustomLfoModule::process(int numFrames)
{
    const float *gate = inputBuffer(1);
    const float *amountIn = inputBuffer(2);
    const float *rateIn = inputBuffer(3);
    float *out = outputBuffer(1);
    if (gate == nullptr || amountIn == nullptr || rateIn == nullptr || out == nullptr)
        return;
    if (onOff.getMidiValue() == 0)
    {
        for (int i = 0; i < numFrames; ++i)
            out[i] = 0.0f;
        return;
    }
    if (synced() && hasTransport())
    {
        if (transportStarted())
            phase = lfo_phase_wrap(phaseParameter.getValue());
        // Renewed each block so that a change of host tempo is followed.
        increment = syncedIncrement(syncRate.getMidiValue());
    }
    const float cap = 10.0f / (float)sampleRate; // 10 Hz
    for (int i = 0; i < numFrames; ++i)
    {
        const bool t = gate[i] > 0.5f;
        // Tested before the waveform is read, so the sample of the rise already plays the start
        // phase.
        if (t && !lastTrigger && retriggers())
        {
            phase = phaseParameter.getValue();
            waveform.drawRandom();
        }
        // The starting pair, input 0 and factor 1, agrees with 2^0, so an input resting at 0 costs
        // just this comparison.
        if (amountIn[i] != lastAmountInput)
        {
            lastAmountInput = amountIn[i];
            amountFactor = octaves(amountIn[i]);
        }
        if (rateIn[i] != lastRateInput)
        {
            lastRateInput = rateIn[i];
            rateFactor = octaves(rateIn[i]);
        }
        // Updated with retrigger off too, so turning it on under a held gate does not count as a
        // rise.
        lastTrigger = t;
        float y = waveform.value(phase) * amount.value.getValue() * amountFactor;
        out[i] = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
        float d = increment * rateFactor;
        // The 10 Hz cap comes before the waveform's speed factor: 8 Hz with a rate factor of 2
        // would be 16 Hz, is held to 10, and is then scaled.
        d = (d < cap ? d : cap) * speedFactor;
        phase += d < 0.5f ? d : 0.5f;
        if (phase >= 1.0f)
        {
            // A new random value is drawn once per completed cycle, as well as on a retrigger.
            waveform.drawRandom();
            phase = lfo_phase_wrap(phase);
        }
        stepSmoothers();
    }
}
