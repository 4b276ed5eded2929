/*
 * Makes noise, filters it, shapes it with a gated envelope and adds it to the signal on input 4.
 * Parameter edits redesign the filter or retime the envelope through parameterChanged. Frequency
 * modulation, from input 2 and from the envelope, is sampled at a slower control rate inside
 * process and kept in frequencyFactor, which updateFilter applies to each design. Switched off,
 * the module copies input 4 to the output.
 */
#include "modules/voice/HarvaneNoiseSource.h"

#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"

#include <math.h>

namespace
{
enum ParameterId
{
    onOffId = 65535,
    volumeId = 1,
    volumeModId = 2,
    filterTypeId = 4,
    filterFreqId = 5,
    filterFreqModId = 6,
    filterEnvToFreqModId = 7,
    filterQId = 8,
    filterWidthId = 9,
    attackTimeId = 10,
    decayTimeId = 11,
    sustainAmpId = 12,
    releaseTimeId = 13,
};

enum FilterType
{
    lowpass = 0,
    highpass = 1,
    bandpass = 2,
    lowpassHighpass = 3,
};

// Holds a band edge to the range of filter_freq itself: a centre of 12000 Hz with an edge factor
// of 2 would reach 24000 and is held to 18000.
float bandEdge(float f)
{
    return f < 50.0f ? 50.0f : (f > 18000.0f ? 18000.0f : f);
}

// 2^(depth x input) for a modulation input: a sample that is no number counts as none, and the
// octaves stay within 64 so that no filter is designed for an infinite frequency.
float octaves(float depth, float input)
{
    float m = isfinite(input) ? depth * input : 0.0f;
    m = m > 64.0f ? 64.0f : (m < -64.0f ? -64.0f : m);
    return fast_exp2(m);
}
} // namespace

void HarvaneNoiseSource::setup(std::istream &)
{
    onOff.init(onOffId, 1, "on_off", "Off", "On");
    volume.init(volumeId, 0.001f, 1.0f, 0.1f, sampleRate / 100, "volume", 10);
    volumeMod.init(volumeModId, -1.0f, 1.0f, 0.0f, "volume_mod", 22);
    filterType.init(filterTypeId, 0, "filter_type", "Lowpass", "Highpass", "Bandpass", "LP+HP");
    filterFreq.init(filterFreqId, 50.0f, 18000.0f, 1000.0f, "filter_freq", 3);
    filterFreqMod.init(filterFreqModId, -1.0f, 1.0f, 1.0f, "filter_freq_mod", 22);
    // Filled in field by field rather than by an init call; 63.5 is the middle of the MIDI range 0
    // to 127, to go with the value 0.
    filterEnvToFreqMod.index = filterEnvToFreqModId;
    filterEnvToFreqMod.name = "filter_env_to_freq_mod";
    filterEnvToFreqMod.value = 0.0f;
    filterEnvToFreqMod.midiValue = 63.5f;
    filterQ.init(filterQId, 0.2f, 3.0f, 0.707f, "filter_Q", 22);
    filterWidth.init(filterWidthId, 0.5f, 9.0f, 1.0f, "filter_width", 22);
    attackTime.init(attackTimeId, 0.0005f, 20.0f, 0.2f, "attack_time", 14);
    decayTime.init(decayTimeId, 0.002f, 60.0f, 2.0f, "decay_time", 14);
    sustainAmp.init(sustainAmpId, 0.0f, 1.0f, 0.0f, "sustain_amp", 10);
    releaseTime.init(releaseTimeId, 0.002f, 60.0f, 2.0f, "release_time", 14);

    envelope.setSampleRate((float)sampleRate);
    // Segments 0, 1 and 2 are the attack, the decay to the sustain level and the release.
    // parameterChanged addresses them by these indices, so the order must stay.
    envelope.addSegment(1.0f, 0.2f, 0, false);
    envelope.addSegment(1.0f, 2.0f, 0, true);
    envelope.addSegment(0.0f, 2.2f, 0, false);
    mainFilter.init((float)sampleRate);
    secondFilter.init((float)sampleRate);
    // A hundredth of a second: 480 samples at 48000 Hz.
    controlReload = sampleRate / 100;
    controlCountdown = controlReload;
    frequencyFactor = 1.0f;

    addParameter(&onOff, 0);
    addParameter(&volume, 0);
    addParameter(&volumeMod, 0);
    addParameter(&filterType, 0);
    addParameter(&filterFreq, 0);
    addParameter(&filterFreqMod, 0);
    addParameter(&filterEnvToFreqMod, 0);
    addParameter(&filterQ, 0);
    addParameter(&filterWidth, 0);
    addParameter(&attackTime, 0);
    addParameter(&decayTime, 0);
    addParameter(&sustainAmp, 0);
    addParameter(&releaseTime, 0);
}

void HarvaneNoiseSource::updateFilter(bool jump)
{
    // An edit made during modulation keeps the current factor: 1000 Hz with a factor of 2 is
    // designed at 2000 Hz.
    const float f = filterFreq.getValue() * frequencyFactor;
    switch (filterType.getMidiValue())
    {
        case lowpass:
            mainFilter.setLowpass(f, filterQ.getValue(), jump);
            break;
        case highpass:
            mainFilter.setHighpass(f, filterQ.getValue(), jump);
            break;
        case bandpass:
            // The frequency goes in as radians per sample: 1000 Hz at 48000 Hz is about 0.131.
            // This call has no jump argument, so the snap follows separately.
            mainFilter.setBandpassModulated(f * 6.2831855f / mainFilter.sampleRate, 0.0f,
                                            filterQ.getValue(), 0.0f);
            if (jump)
                mainFilter.snapToTargets();
            break;
        case lowpassHighpass:
        {
            // A band of filter_width octaves around f.
            const float w = fast_exp2(filterWidth.getValue() * 0.5f);
            // A width of 2 gives w = 2^1 = 2, so around 1000 Hz the low-pass sits at 2000 Hz and
            // the high-pass at 500 Hz.
            mainFilter.setLowpass(bandEdge(f * w), 0.707f, jump);
            secondFilter.setHighpass(bandEdge(f / w), 0.707f, jump);
            break;
        }
        default:
            break;
    }
}

void HarvaneNoiseSource::parameterChanged(int id, intptr_t)
{
    switch (id)
    {
        case filterTypeId:
        case filterFreqId:
        case filterQId:
        case filterWidthId:
            updateFilter(true);
            break;
        case attackTimeId:
            envelope.setSegmentTime(0, attackTime.getValue());
            break;
        case decayTimeId:
            envelope.setSegmentTime(1, decayTime.getValue());
            break;
        case sustainAmpId:
            envelope.setSegmentLevel(1, sustainAmp.getValue());
            break;
        case releaseTimeId:
            envelope.setSegmentTime(2, releaseTime.getValue());
            break;
        case onOffId:
            if (onOff.getMidiValue() == 0)
            {
                // process runs neither the envelope nor the filters while off, so they are settled
                // here instead of resuming midway when switched on.
                envelope.reset();
                mainFilter.snapToTargets();
                secondFilter.snapToTargets();
            }
            break;
        // Volume and the modulation depths need no work here, as process reads them while it runs.
        default:
            break;
    }
}

void HarvaneNoiseSource::resetSmoothing()
{
    envelope.reset();
    mainFilter.snapToTargets();
    secondFilter.snapToTargets();
    StandardModule::resetSmoothing();
}

void HarvaneNoiseSource::process(int numFrames)
{
    const float *gate = inputBuffer(1);
    const float *freqIn = inputBuffer(2);
    const float *volumeIn = inputBuffer(3);
    const float *through = inputBuffer(4);
    float *out = outputBuffer(1);
    if (gate == nullptr || freqIn == nullptr || volumeIn == nullptr || through == nullptr ||
        out == nullptr)
        return;
    if (onOff.getMidiValue() == 0)
    {
        for (int i = 0; i < numFrames; ++i)
            out[i] = through[i];
        return;
    }
    const bool pair = filterType.getMidiValue() == lowpassHighpass;
    for (int i = 0; i < numFrames; ++i)
    {
        // The envelope goes first because its value feeds both the frequency modulation and the
        // level of this sample.
        const float e = envelope.gate(gate[i] > 0.5f, 0.0f);
        // The factor is 2 / 32767, so a draw of 0 becomes -1 and one of 32767 becomes +1.
        const float noise = (float)rand15() * 6.1037019e-5f - 1.0f;
        // The value before the decrement is tested, so a reload of 480 gives an update every 481
        // samples.
        const int countdown = controlCountdown--;
        if (countdown <= 0)
        {
            controlCountdown = controlReload;
            // Each update designs the filter afresh and clears its history: a click about
            // every 10 ms while the frequency is modulated.
            if (filterFreqMod.getValue() != 0.0f || filterEnvToFreqMod.value != 0.0f ||
                frequencyFactor != 1.0f)
            {
                // The two factors multiply, so their octaves add: depth 1 with input 1 doubles the
                // frequency. Testing the old factor above allows an update after both depths
                // return to 0, which brings it back to 1.
                frequencyFactor = octaves(filterFreqMod.getValue(), freqIn[i]) *
                                  octaves(filterEnvToFreqMod.value, e);
                updateFilter(true);
            }
        }
        float y = mainFilter.tickWithoutOffset(noise);
        // The high-pass takes the low-pass output, which leaves the band between the two edges.
        if (pair)
            y = secondFilter.tick(y);
        float s = e * y;
        // A zero depth or input would mean a factor of 1, so the exponential is skipped.
        if (volumeMod.getValue() != 0.0f && volumeIn[i] != 0.0f)
            s *= octaves(volumeMod.getValue(), volumeIn[i]);
        // The through signal is added after the envelope and the volume, so neither changes its
        // level.
        out[i] = volume.value.getValue() * s + through[i];
        stepSmoothers();
    }
}
