/*
 * Turns the parameters, the modulation inputs and an optional master's history into a cutoff and a
 * Q per control step, and feeds them to a state-variable engine or to the vowel filter. setup has
 * to run first. parameterChanged and afterResetSmoothing only raise flags, which takePendingReset
 * and bypass act on. processKernel and processVowel wrap their engine in a path and enter run,
 * which calls formStep, then the path's prepare and filter, for each step.
 */
#include "modules/voice/MultimodeFilterControl.h"

#include "modules/dsp/fast_exp2.h"
#include "parameters/parameter_math.h"

#include <limits.h>
#include <math.h>
#include <string.h>

namespace
{
void declareSmooth(DirectSmoothParameter &p, int id, const char *name, float value)
{
    // Control steps, about 50 ms.
    p.init(id, name, value, MultimodeFilterControl::rampSteps, -MultimodeFilterControl::unbounded,
           MultimodeFilterControl::unbounded);
}

// A parameter and its auto-modulator offset.
float withOffset(const ModulatableParameter<DirectSmoothParameter> &p)
{
    return p.getValue() + p.autoModulator.getValue();
}

struct SvfPath
{
    NanoSvfFilter &engine;

    void prepare(const ControlStep &step)
    {
        engine.setCutoff(MultimodeFilterControl::cutoffOf(step));
        // Q modulation is in octaves as well: a resonance of 1.5 with qOctaves 1 gives a Q of 3.
        engine.setQ(step.resonance * fast_exp2(step.qOctaves));
        // Called once both ports are set, so the coefficients are formed once per step from a
        // matching pair.
        engine.update();
    }
    void filter(const float *in, float *out, int frames)
    {
        engine.input = in;
        engine.process(frames);
        // The engine's output buffer is reused for the next piece, so the result is copied out at
        // once. frames must not exceed the engine's frameCapacity, where process stops; run cuts
        // its pieces to that size.
        memcpy(out, engine.output, (size_t)frames * sizeof(float));
    }
};
} // namespace

// Stays outside the unnamed namespace because the class befriends the global VowelPath; a type of
// that name inside the namespace would be a different one, without access to the private members
// used here.
struct VowelPath
{
    MultimodeFilterControl &control;
    bool withHighPass;

    void prepare(const ControlStep &step)
    {
        const int pc = MultimodeFilterControl::position(control.vowelCutoffScale, step.baseCutoff);
        const int pr =
            MultimodeFilterControl::position(control.vowelResonanceScale, step.resonance);
        // 0.015748031 = 2 / 127: the cutoff range 30 to 22000 Hz shifts the formants from half
        // to twice the table's frequencies.
        const float fv = 270.0f * fast_exp2(step.octaves - 1.0f + (float)pc * 0.015748031f);
        // One octave of Q modulation moves the vowel by 64 positions. The result is held within 1
        // to 126, which the scaling below maps to 0 to 10: position 100 with qOctaves 0.5 makes
        // 132, is cut to 126 and gives 125 x 0.08 = 10.
        float v = (float)pr + 64.0f * step.qOctaves;
        v = v < 126.0f ? v : 126.0f;
        v = v > 1.0f ? v : 1.0f;
        NanoVowelFilter &vowel = control.vowel;
        // The comparison is written so that a NaN base frequency also ends on the 20 Hz floor.
        vowel.setTargets(fv > 20.0f ? fv : 20.0f, control.twoSections() ? 45.0f : 20.0f,
                         (v - 1.0f) * 0.080000006f);
        vowel.update(step.frames);
        vowel.clearFirstStep();
    }
    void filter(const float *in, float *out, int frames)
    {
        NanoVowelFilter &vowel = control.vowel;
        vowel.input = in;
        vowel.process(frames);
        const float *result = vowel.output;
        if (withHighPass)
        {
            control.highPass.input = vowel.output;
            control.highPass.process(frames);
            result = control.highPass.output;
        }
        memcpy(out, result, (size_t)frames * sizeof(float));
    }
};

int MultimodeFilterControl::position(Converter &converter, float x)
{
    // ln(1 + norm (r - 1)) has no finite value at or below the range's zero point, nor for an
    // infinite or NaN x: the lowest position then puts the formant base on its 20 Hz floor and
    // the vowel on row 0.
    if (!isfinite(x) ||
        !(converter.value.normalizedFrom(x) * (converter.driver.ratio - 1.0f) + 1.0f > 0.0f))
        return INT_MIN;
    // The converter is used as a scratch object: the value has to be stored before its MIDI
    // position can be read, so a call overwrites what the previous one left.
    converter.updateValue(x);
    return converter.getMidiValue();
}

void MultimodeFilterControl::declare(DirectParameter &p, int id, const char *name, float value,
                                     float minimum, float maximum)
{
    p.init(id, name, value, minimum, maximum);
}

StepPlan MultimodeFilterControl::plan(int sampleRate, int numFrames)
{
    StepPlan p;
    if (numFrames <= 0)
        return p;
    // Formed in single precision from the rate as an unsigned number; below 1000 Hz it would be
    // 0, so a step is at least one frame.
    const int s = (int)truncf((float)(unsigned)sampleRate * 0.001f);
    const int frames = s < 1 ? 1 : s;
    p.steps = numFrames / frames + (numFrames % frames != 0 ? 1 : 0);
    p.length = (numFrames + p.steps) / p.steps + ((numFrames + p.steps) % p.steps != 0 ? 1 : 0);
    return p;
}

float MultimodeFilterControl::cutoffOf(const ControlStep &step)
{
    const float fc = step.baseCutoff * fast_exp2(step.octaves);
    return fc > 20.0f ? fc : 20.0f;
}

void MultimodeFilterControl::setup(StandardModule &module)
{
    declare(onOff, onOffId, "on_off", 1.0f);
    declareSmooth(cutoff, cutoffId, "cutoff", 1000.0f);
    declareSmooth(resonance, resonanceId, "resonance", 1.0f);
    declareSmooth(kbdCutoff, kbdCutoffId, "kbd_cutoff", 0.0f);
    declareSmooth(lfoCutoff, lfoCutoffId, "lfo_cutoff", 0.0f);
    declareSmooth(envCutoff, envCutoffId, "env_cutoff", 0.0f);
    declareSmooth(kbdQ, kbdQId, "kbd_Q", 0.0f);
    declareSmooth(lfoQ, lfoQId, "lfo_Q", 0.0f);
    declareSmooth(envQ, envQId, "env_Q", 0.0f);
    declare(type, typeId, "type", 0.0f);
    declare(resp, respId, "resp", 0.0f);
    for (Parameter *p : {(Parameter *)&onOff, (Parameter *)&cutoff, (Parameter *)&resonance,
                         (Parameter *)&kbdCutoff, (Parameter *)&lfoCutoff, (Parameter *)&envCutoff,
                         (Parameter *)&kbdQ, (Parameter *)&lfoQ, (Parameter *)&envQ,
                         (Parameter *)&type, (Parameter *)&resp})
        module.addParameter(p, 0);

    const float rate = (float)module.getSampleRate();
    // The index is the response plus 4 for two sections, the layout engineFor relies on. The
    // cutoff and resonance parameters must already be initialised, as their values are read here.
    for (int i = 0; i < 8; ++i)
    {
        svf[i].init(rate, (NanoSvfFilter::Response)(i % 4), i < 4 ? 1 : 2);
        svf[i].setCutoff(cutoff.getValue());
        svf[i].setQ(resonance.getValue());
    }
    vowel.init(rate);
    highPass.init(rate);
    vowelCutoffScale.init(0, 30.0f, 22000.0f, 1000.0f, "", 0);
    vowelResonanceScale.init(0, 0.1f, 120.0f, 1.0f, "", 0);
    bypassMix.rampLength = (int32_t)truncf(0.05f * rate);
}

// A new type or section count picks another engine, which still holds the state of its last use.
// The reset is only noted here and carried out by takePendingReset.
void MultimodeFilterControl::parameterChanged(int id)
{
    if (id == typeId || id == respId)
        stateResetPending = true;
}

void MultimodeFilterControl::afterResetSmoothing()
{
    stateResetPending = true;
    bypassSnap = true;
}

bool MultimodeFilterControl::takePendingReset(StandardModule &module)
{
    if (!stateResetPending)
        return false;
    for (NanoSvfFilter &e : svf)
        e.reset();
    vowel.reset();
    highPass.reset();
    module.StandardModule::resetSmoothing(); // the ramps only, not the module's own reset
    // Cleared last, so a flag raised during the resets above does not cause a second one.
    stateResetPending = false;
    return true;
}

bool MultimodeFilterControl::bypass(StandardModule &module, int numFrames)
{
    const bool on = onOff.getValue() >= 0.5f;
    // Every switch is immediate: the crossfade ramp jumps to its end.
    if (bypassSnap)
    {
        // Current and target are set together and no ramp frames remain, so the mix is already at
        // its end when filterOn takes the new state.
        bypassMix.current = bypassMix.target = on ? 1.0f : 0.0f;
        bypassMix.remaining = 0;
        filterOn = on;
    }
    if (filterOn)
        return false;
    const float *in = module.inputBuffer(1);
    float *out = module.outputBuffer(1);
    // memmove allows the two buffers to overlap in part, and a shared buffer needs no copy. With a
    // missing buffer nothing is written, yet the call still counts as done.
    if (in != nullptr && out != nullptr && numFrames > 0 && in != out)
        memmove(out, in, (size_t)numFrames * sizeof(float));
    return true;
}

int MultimodeFilterControl::filterType() const
{
    return parameter_math::truncToInt(type.getValue());
}

bool MultimodeFilterControl::twoSections() const
{
    return parameter_math::truncToInt(resp.getValue()) != 0;
}

// Type numbers do not follow the engine order, hence the mapping by response name. Type 2 with two
// sections gives svf[4 + notch]; type 0 and unknown types fall to low-pass.
NanoSvfFilter &MultimodeFilterControl::engineFor(int filter)
{
    const int base = twoSections() ? 4 : 0;
    switch (filter)
    {
        case 1:
            return svf[base + NanoSvfFilter::bandPass];
        case 2:
            return svf[base + NanoSvfFilter::notch];
        case 3:
            return svf[base + NanoSvfFilter::highPass];
        default:
            return svf[base + NanoSvfFilter::lowPass];
    }
}

ControlStep MultimodeFilterControl::formStep(int index, const float *in,
                                             const CutoffLink &link) const
{
    ControlStep step;
    step.index = index;
    const float m = kbdCutoff.getValue() * in[2] + withOffset(lfoCutoff) * in[3] +
                    withOffset(envCutoff) * in[4];
    step.qOctaves = kbdQ.getValue() * in[5] + withOffset(lfoQ) * in[6] + withOffset(envQ) * in[7];
    const float offset = cutoff.autoModulator.getValue();
    // Steps from index 512 on have no history slot: they use the filter's own cutoff and record
    // nothing.
    const bool inHistory = index < CutoffHistory::length;
    if (link.master != nullptr && inHistory)
    {
        // A follower ignores its own cutoff value and adds its offset in octaves to the master's.
        // A master base of 500 Hz at 1 octave with slaveRatio 1 and no other modulation gives 2
        // octaves, so 2000 Hz.
        step.baseCutoff = link.master->base[index];
        step.octaves = m + offset + link.slaveRatio + link.master->octaves[index];
    }
    else
    {
        // Without a master the offset goes into the base instead: 1000 Hz with offset 1 records a
        // base of 2000 Hz, so followers inherit it.
        step.baseCutoff = cutoff.getValue() * fast_exp2(offset);
        step.octaves = m;
    }
    // Written after the master was read and holding the summed octaves, so a filter that follows
    // this one gets the whole chain's modulation.
    if (link.own != nullptr && inHistory)
    {
        link.own->base[index] = step.baseCutoff;
        link.own->octaves[index] = step.octaves;
    }
    step.resonanceOffset = resonance.autoModulator.getValue();
    step.resonance = resonance.getValue() * fast_exp2(step.resonanceOffset);
    return step;
}

void MultimodeFilterControl::processKernel(StandardModule &module, int numFrames,
                                           const CutoffLink &link, NanoSvfFilter &engine)
{
    SvfPath path{engine};
    run(module, numFrames, link, path);
}

void MultimodeFilterControl::processVowel(StandardModule &module, int numFrames,
                                          const CutoffLink &link, bool withHighPass)
{
    VowelPath path{*this, withHighPass};
    run(module, numFrames, link, path);
}
