/*
 * Makes noise in short control chunks and adds it to the input passed through. process reads the
 * gate and velocity once per call, then for each chunk sets the gain target, the draw probability
 * and the filter, which renderChunk uses for its samples. The envelopes form two pairs, modulation
 * then amplitude; EnvType picks the pair that is heard, and the other is only kept running. setup
 * has to come first, since it creates the envelope segments and parameter slots that later calls
 * address by number.
 */
#include "modules/resonator/MalletNoiseSource.h"

#include "modules/dsp/fast_exp2.h"

#include <math.h>
#include <string>
#include <time.h>

namespace
{
constexpr float big = 1.7e38f;
constexpr float cutoffMinimum = 5.9604645e-8f;

struct DirectRow
{
    const char *name;
    float minimum;
    float maximum; // the cutoff's maximum is 0.46 x the rate instead
    float value;
};

// In id order, from "OnOff" (id 1) to "Dirac" (id 27).
const DirectRow directRows[MalletNoiseSource::directCount] = {
    {"OnOff", 0.0f, 1.0f, 1.0f},
    {"Volume", 0.0f, big, 1.0f},
    {"VolumePitchMod", -big, big, 0.0f},
    {"VolumeVelMod", -big, big, 0.0f},
    {"VolumeLfoMod", -big, big, 0.0f},
    {"Density", 0.0f, big, 1000.0f},
    {"DensityEnvMod", -big, big, 0.0f},
    {"DensityPitchMod", -big, big, 0.0f},
    {"DensityVelMod", -big, big, 0.0f},
    {"DensityLfoMod", -big, big, 0.0f},
    {"FilterType", -big, big, 0.0f},
    {"FilterCutoff", cutoffMinimum, big, 1000.0f},
    {"FilterQ", cutoffMinimum, big, 0.70711f},
    {"FilterWidth", 0.0f, big, 1.0f},
    {"FilterEnvMod", -big, big, 0.0f},
    {"FilterPitchMod", -big, big, 0.0f},
    {"FilterVelMod", -big, big, 0.0f},
    {"FilterLfoMod", -big, big, 0.0f},
    {"MixVolume", 0.0f, big, 1.0f},
    {"EnvType", -big, big, 0.0f},
    {"Delay", 0.0f, big, 0.2f},
    {"A", 0.0f, big, 0.2f},
    {"H", 0.0f, big, 0.5f},
    {"D", 0.0f, big, 0.2f},
    {"S", 0.0f, big, 1.0f},
    {"R", 0.0f, big, 0.2f},
    {"Dirac", -big, big, 0.0f},
};

// A value that is no number fails both comparisons and comes back unchanged, so updateFilter tests
// for it before calling.
float held_within(float c, float maximum)
{
    return c < cutoffMinimum ? cutoffMinimum : (c > maximum ? maximum : c);
}

// The response of both sections when no filter kind is chosen: numerator equal to denominator.
void set_flat(RampedBiquad &s)
{
    const float w = 6.2831855f * 0.46f;
    const float c = cosf(w), alpha = 0.70710355f * sinf(w);
    s.setTargets(1.0f + alpha, -2.0f * c, 1.0f - alpha, 1.0f + alpha, -2.0f * c, 1.0f - alpha);
}
} // namespace

void MalletNoiseSource::setup(std::istream &)
{
    const float rate = (float)sampleRate;
    // Below 1 kHz a millisecond holds no whole sample; a chunk of at least one keeps rendering.
    period = sampleRate / 1000 > 0 ? sampleRate / 1000 : 1;
    // Whole-number division: a rate of 48000 gives 1 and a draw on every sample, 96000 gives 2 and
    // 48000 draws a second.
    decimation = sampleRate / 44100 > 0 ? sampleRate / 44100 : 1;
    drawRate = rate / (float)decimation;
    // This is the rate over 44100: at 88200 a one-sample impulse is twice as high but lasts half
    // as long, so its area stays the same.
    diracAmplitude = rate * 2.2675737e-5f;
    noise.seed((uint64_t)time(nullptr));
    gain = t_smooth_var{0.0f, 0.0f, 0.0f, 0, period};
    held = 0.0f;
    drawCounter = 0;
    previousGate = false;
    // Far from any ordinary pitch, so the first strike is not taken for a repeat at the same
    // pitch.
    previousPitch = 10000.0f;
    previousVelocityGain = 1.0f;
    restrike = 1.0f;
    triggerInput = 1;

    for (SegmentEnvelope &e : envelopes)
        e.setSampleRate(rate);
    // The order of these calls fixes the segment numbers parameterChanged uses: 0 delay and 1
    // attack in all four, then decay to the sustain level and release here, but hold and decay in
    // the one-shot pair.
    SegmentEnvelope &sm = envelopes[sustainedModulation], &sa = envelopes[sustainedAmplitude];
    sm.addSegment(0.0f, 0.2f, 0, false);
    sm.addSegment(1.0f, 0.2f, 0, false);
    sm.addSegment(1.0f, 0.2f, 0, true);
    sm.addSegment(0.0f, 0.2f, 0, false);
    sa.addSegment(0.0f, 0.2f, 1, false);
    sa.addSegment(1.0f, 0.2f, 0, false);
    sa.addSegment(1.0f, 0.2f, 1, true);
    sa.addSegment(0.0f, 0.2f, 1, false);
    for (int k = oneShotModulation; k <= oneShotAmplitude; ++k)
    {
        const int curve = k == oneShotAmplitude ? 1 : 0;
        SegmentEnvelope &e = envelopes[k];
        e.addSegment(0.0f, 0.2f, curve, false);
        e.addSegment(1.0f, 0.2f, 0, false);
        e.addSegment(1.0f, 0.5f, curve, false);
        e.addSegment(0.0f, 0.2f, curve, false);
        e.freeRun = true; // a gate-off does not cut a one-shot strike short
    }

    section1.init(rate);
    section2.init(rate);
    for (RampedBiquad &s : bank)
        s.init(rate);

    for (int i = 0; i < directCount; ++i)
    {
        const DirectRow &row = directRows[i];
        const float maximum = i + 1 == filterCutoffId ? 0.46f * rate : row.maximum;
        direct[i].init(i + 1, row.name, row.value, row.minimum, maximum);
    }
    const int ampRamp = (int)(0.1f * rate);
    for (int k = 0; k < bandCount; ++k)
    {
        const std::string name = "FilterBankAmp" + std::to_string(k + 1);
        bankAmps[k].init(filterBankAmp1Id + k, name.c_str(), 1.0f, ampRamp, 0.0f, big);
    }
    for (FiniteDirectParameter &p : direct)
        addParameter(&p, 0);
    for (DirectSmoothParameter &p : bankAmps)
        addParameter(&p, 0);
    updateFilter(0.0f, 0.0f, 0.0f, 0.0f, false);
    setBank();
}

void MalletNoiseSource::setBank()
{
    static const float centres[8] = {160.0f,  260.0f,  410.0f,  660.0f,
                                     1100.0f, 1700.0f, 2700.0f, 4400.0f};
    for (int half = 0; half < 2; ++half)
    {
        // Slots 2 x b and 2 x b + 1 get the same design for band b, since filterSample runs the
        // two in series: band 0 is the low-pass, 1 to 8 take the centres and 9 is the high-pass.
        bank[half].setLowpass(100.0f, 0.707f, true);
        for (int b = 1; b < bandCount - 1; ++b)
            bank[2 * b + half].setBandpass(centres[b - 1]);
        bank[2 * (bandCount - 1) + half].setHighpass(7000.0f, 0.707f, true);
    }
}

void MalletNoiseSource::parameterChanged(int id, intptr_t)
{
    // The bank amplitudes, ids 28 to 37, have no slot in direct; value(id) would read past its
    // end.
    const float v = id >= 1 && id <= directCount ? value(id) : 0.0f;
    switch (id)
    {
        case delayId:
            for (SegmentEnvelope &e : envelopes)
                e.setSegmentTime(0, v);
            break;
        case attackId:
            for (SegmentEnvelope &e : envelopes)
                e.setSegmentTime(1, v);
            break;
        case holdId:
            envelopes[oneShotModulation].setSegmentTime(2, v);
            envelopes[oneShotAmplitude].setSegmentTime(2, v);
            break;
        case decayId:
            envelopes[oneShotModulation].setSegmentTime(3, v);
            envelopes[oneShotAmplitude].setSegmentTime(3, v);
            envelopes[sustainedModulation].setSegmentTime(2, v);
            envelopes[sustainedAmplitude].setSegmentTime(2, v);
            break;
        case sustainId:
            envelopes[sustainedModulation].setSegmentLevel(2, v);
            envelopes[sustainedAmplitude].setSegmentLevel(2, v);
            break;
        case releaseId:
            envelopes[sustainedModulation].setSegmentTime(3, v);
            envelopes[sustainedAmplitude].setSegmentTime(3, v);
            break;
        case onOffId:
            resetSmoothing();
            break;
        default:
            break;
    }
}

void MalletNoiseSource::resetSmoothing()
{
    for (t_smooth_var *s : smoothers)
        s->snapToTarget();
    for (SegmentEnvelope &e : envelopes)
        e.reset();
    gain.snapToTarget();
    section1.snapToTargets();
    section2.snapToTargets();
    for (RampedBiquad &s : bank)
        s.snapToTargets();
    // The filter is fed 0 until a draw hits, and with the counter at 0 the next rendered sample
    // draws.
    held = 0.0f;
    drawCounter = 0;
}

void MalletNoiseSource::updateFilter(float p, float v, float env, float l, bool rise)
{
    const float rate = (float)sampleRate;
    const float maximum = 0.46f * rate;
    const float c = value(filterCutoffId) * fast_exp2(value(filterPitchModId) * p) *
                    fast_exp2(value(filterVelModId) * v) * fast_exp2(value(filterEnvModId) * env) *
                    fast_exp2(value(filterLfoModId) * l);
    // A cutoff that is no number (an infinite factor times a vanishing one) keeps the design.
    if (c != c)
        return;
    const float cutoff = held_within(c, maximum);
    const float type = value(filterTypeId);
    // A type of 2.7 counts as 2; values below 1, from 5 up or no number give the flat response. At
    // exactly 5, filterSample uses the bank and does not run these two sections.
    const int kind = type >= 1.0f && type < 5.0f ? (int)type : 0; // the integer part
    // Two sections run in series, so each takes the root: a Q of 4 becomes 2 in each, and 2 x 2 is
    // 4 again.
    const float q = sqrtf(value(filterQId));
    switch (kind)
    {
        case 1:
            section1.setLowpass(cutoff, q, rise);
            section2.setLowpass(cutoff, q, rise);
            return;
        case 2:
            section1.setHighpass(cutoff, q, rise);
            section2.setHighpass(cutoff, q, rise);
            return;
        case 3:
            section1.setBandpassModulated(6.2831855f * cutoff / rate, 0.0f, q, 0.0f);
            section2.setBandpassModulated(6.2831855f * cutoff / rate, 0.0f, q, 0.0f);
            break;
        case 4:
        {
            // The width is in octaves to each side: cutoff 1000 and width 1 give a low-pass at
            // about 2000 and a high-pass at about 500. FilterQ plays no part here.
            const float width = fast_exp2(value(filterWidthId));
            section1.setLowpass(held_within(cutoff * width, maximum), 0.70711f, rise);
            section2.setHighpass(held_within(cutoff / width, maximum), 0.70711f, rise);
            return;
        }
        default:
            set_flat(section1);
            set_flat(section2);
            break;
    }
    // Only the band-pass and flat cases get here. Their setters are not given rise, so the jump to
    // the new design at a strike is made here; the other kinds pass rise on and have already
    // returned.
    if (rise)
    {
        section1.snapToTargets();
        section2.snapToTargets();
    }
}

float MalletNoiseSource::filterSample(float x)
{
    if (value(filterTypeId) != 5.0f)
        return section1.tick(section2.tick(x));
    float y = 0.0f;
    for (int b = 0; b < bandCount; ++b)
    {
        const float band = bank[2 * b + 1].tick(bank[2 * b].tick(x));
        y += (b == 0 ? 4.0f : 1.0f) * bankAmps[b].ramp.current * band;
    }
    return y;
}

void MalletNoiseSource::renderChunk(float *out, const float *mix, int length, bool gateOn, int pair)
{
    SegmentEnvelope &amplitude = envelopes[pair + 1];
    const float mixVolume = value(mixVolumeId);
    const bool dirac = value(diracId) > 0.0f;
    const float q = chunkDrawProbability;
    for (int i = 0; i < length; ++i)
    {
        const float g = gain.current;
        gain.step();
        const float a = amplitude.gate(gateOn, 0.0f);
        // In Dirac mode the held value enters the filter only on the sample of a hit; otherwise it
        // is fed on until the next hit.
        float k = dirac ? 0.0f : 1.0f;
        if (drawCounter == 0)
        {
            const float u = noise.next();
            if (u < q)
            {
                // One random number serves twice: given u < q, u / q is spread evenly from 0 to 1,
                // so q = 0.5 and u = 0.125 give -0.5. With q at 0 no u passes the test, so nothing
                // is divided by 0.
                held = 2.0f * u / q - 1.0f;
                if (dirac)
                    k = diracAmplitude;
            }
        }
        drawCounter = (drawCounter + 1) % decimation;
        const float y = filterSample(k * held);
        out[i] = 1e-22f + mixVolume * mix[i] + g * a * y;
        for (DirectSmoothParameter &amp : bankAmps)
            amp.ramp.step();
    }
}

void MalletNoiseSource::process(int numFrames)
{
    const float *gateIn = inputBuffer(1);
    const float *pitchIn = inputBuffer(2);
    const float *velocityIn = inputBuffer(3);
    const float *lfoIn = inputBuffer(4);
    const float *mix = inputBuffer(5);
    float *out = outputBuffer(1);
    if (gateIn == nullptr || pitchIn == nullptr || velocityIn == nullptr || lfoIn == nullptr ||
        mix == nullptr || out == nullptr || numFrames <= 0)
        return;
    // A gate that rises later in the block counts from the next call, if it is still high then.
    const bool gateOn = gateIn[0] >= 0.5f;
    const bool rise = gateOn && !previousGate;
    previousGate = gateOn;
    const float v = velocityIn[0];
    const float gv = fast_exp2(value(volumeVelModId) * v);

    const int pair = value(envTypeId) != 0.0f ? oneShotModulation : sustainedModulation;
    const int other = pair == oneShotModulation ? sustainedModulation : oneShotModulation;
    // The idle pair follows the gate too, so a change of EnvType does not find it at a stale
    // stage.
    envelopes[other].gateWithModulation(gateOn, 0.0f, 0.0f, numFrames);
    envelopes[other + 1].gateWithModulation(gateOn, 0.0f, 0.0f, numFrames);

    const float mixVolume = value(mixVolumeId);
    // previousGate is already updated, so a gate held since before switching on is not taken as a
    // strike.
    if (value(onOffId) == 0.0f)
    {
        for (int i = 0; i < numFrames; ++i)
            out[i] = mixVolume * mix[i];
        return;
    }

    // A new strike at the same pitch keeps at least the level still sounding.
    if (rise && fabsf(pitchIn[0] - previousPitch) < 0.01f)
    {
        // g0 is the velocity gain in force until now, with its own factor. With g0 = 1, an
        // envelope level of 0.8 and a new gv of 0.5, 0.8 exceeds 0.5, so the factor becomes 1.6
        // and 0.5 x 1.6 gives 0.8 again. A g0 of 0 makes gv / g0 infinite, and the factor stays 1.
        const float g0 = previousVelocityGain * restrike;
        restrike = 1.0f;
        const float e = envelopes[pair + 1].gate(false, 0.0f);
        // A velocity gain that has underflowed to 0 would make the factor infinite.
        if (gv > 0.0f && e > gv / g0)
            restrike = g0 * e / gv;
    }

    for (int offset = 0; offset < numFrames; offset += period)
    {
        // At 48000 a block of 64 splits into 48 and 16. The gain ramp is 48 long, so after the
        // short chunk the next target takes over in mid-glide.
        const int length = numFrames - offset < period ? numFrames - offset : period;
        const float env = envelopes[pair].gateWithModulation(gateOn, 0.0f, 0.0f, length);
        const float p = pitchIn[offset];
        const float l = lfoIn[offset];
        gain.rampTo(value(volumeId) * restrike * gv * fast_exp2(value(volumeLfoModId) * l) *
                    fast_exp2(value(volumePitchModId) * p));
        const float d = value(densityId) * fast_exp2(value(densityEnvModId) * env) *
                        fast_exp2(value(densityLfoModId) * l) *
                        fast_exp2(value(densityPitchModId) * p) *
                        fast_exp2(value(densityVelModId) * v);
        // A density of 1000 at a draw rate of 48000 gives about 0.021. Higher densities stop at 1,
        // as does one that is no number, since the comparison fails.
        chunkDrawProbability = (d < drawRate ? d : drawRate) / drawRate;
        updateFilter(p, v, env, l, rise && offset == 0);
        renderChunk(out + offset, mix + offset, length, gateOn, pair);
        previousPitch = p;
    }
    // Stored only at the end, because the restrike step above needs the gain of the earlier call.
    previousVelocityGain = gv;
}
