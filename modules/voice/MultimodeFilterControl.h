// What the two multimode filter modules share: their first eleven parameters, the eight
// state-variable engines, the vowel path (types 4 and 5), the pending state reset, the immediate
// on/off and the control loop that cuts a call into steps of about a millisecond. At each step the
// cutoff and Q modulation in octaves are formed once from the first frame of inputs 2 to 7; a
// path's engine then takes them, filters the step from input 1 into output 1, and every ramp of the
// module advances one step.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/smooth_var.h"
#include "modules/voice/NanoFixedHighPass.h"
#include "modules/voice/NanoSvfFilter.h"
#include "modules/voice/NanoVowelFilter.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"

// Per control step index: the base cutoff (Hz) and total octaves a filter used in its last block,
// for the filters that follow it.
struct CutoffHistory
{
    static constexpr int length = 512;
    float base[length] = {};
    float octaves[length] = {};
};

// Where a step's cutoff comes from: a master's history (null: the own cutoff), and the history
// the step writes (null: none).
struct CutoffLink
{
    const CutoffHistory *master = nullptr;
    float slaveRatio = 0.0f; // octaves above the master
    CutoffHistory *own = nullptr;
};

struct ControlStep
{
    int index = 0;
    int frames = 0;          // may be 0 for the last steps of a call
    float baseCutoff = 0.0f; // b, Hz
    float octaves = 0.0f;    // t, cutoff modulation
    float qOctaves = 0.0f;   // q, Q modulation
    float resonance = 0.0f;  // `resonance` times 2 to its offset
    float resonanceOffset = 0.0f;
};

// The frames of a call: `steps` steps of `length` frames until the call is used up.
struct StepPlan
{
    int steps = 0;
    int length = 0;
};

class MultimodeFilterControl
{
public:
    enum ParameterId
    {
        cutoffId = 2,
        resonanceId = 3,
        kbdCutoffId = 4,
        lfoCutoffId = 6,
        envCutoffId = 8,
        kbdQId = 10,
        lfoQId = 12,
        envQId = 14,
        typeId = 16,
        respId = 17,
        onOffId = 65535,
    };

    static constexpr float unbounded = 1.7e38f;
    static constexpr int rampSteps = 50;

    // A plain parameter over [minimum, maximum], for the modules' own parameters too.
    static void declare(DirectParameter &p, int id, const char *name, float value,
                        float minimum = -unbounded, float maximum = unbounded);

    static StepPlan plan(int sampleRate, int numFrames);
    // max(b x 2^t, 20) Hz; a NaN gives 20.
    static float cutoffOf(const ControlStep &step);

    // Declares and registers on_off to resp, in that order, then sets the engines up.
    void setup(StandardModule &module);
    void parameterChanged(int id);
    void afterResetSmoothing();
    // Carries out a pending state reset (engines and ramps); true when it ran.
    bool takePendingReset(StandardModule &module);
    // Immediate on/off; when off, output 1 is a copy of input 1 and the call is done (true).
    bool bypass(StandardModule &module, int numFrames);

    int filterType() const;
    bool twoSections() const;
    // The engine of type 1 (band-pass), 2 (notch), 3 (high-pass), any other: low-pass.
    NanoSvfFilter &engineFor(int type);
    const NanoSvfFilter &engine(int index) const { return svf[index]; }
    const NanoVowelFilter &vowelEngine() const { return vowel; }

    // The control loop over a state-variable engine.
    void processKernel(StandardModule &module, int numFrames, const CutoffLink &link,
                       NanoSvfFilter &engine);

    // The vowel path, followed by the fixed high-pass for type 5.
    void processVowel(StandardModule &module, int numFrames, const CutoffLink &link,
                      bool withHighPass);

    // The control loop with a path: path.prepare(step) once per step, then
    // path.filter(input, output, frames) over pieces of at most 256 frames of it.
    template <typename Path>
    void run(StandardModule &module, int numFrames, const CutoffLink &link, Path &path);

private:
    using Modulatable = ModulatableParameter<DirectSmoothParameter>;
    using Converter = Parameter_T<ExponentialDriver, ParameterFloatValue>;

    friend struct VowelPath;
    // The converter's integer MIDI position for x; INT_MIN when none is finite.
    static int position(Converter &converter, float x);

    ControlStep formStep(int index, const float *sampled, const CutoffLink &link) const;

    DirectParameter onOff;
    Modulatable cutoff;
    Modulatable resonance;
    DirectSmoothParameter kbdCutoff;
    Modulatable lfoCutoff;
    Modulatable envCutoff;
    DirectSmoothParameter kbdQ;
    Modulatable lfoQ;
    Modulatable envQ;
    DirectParameter type;
    DirectParameter resp;

    bool stateResetPending = false;
    bool bypassSnap = true;
    // Low-pass, high-pass, band-pass, notch with one section, then the same with two.
    NanoSvfFilter svf[8];
    NanoVowelFilter vowel;
    NanoFixedHighPass highPass;
    // Unregistered: they turn the base cutoff and the resonance into the vowel path's positions.
    Converter vowelCutoffScale;
    Converter vowelResonanceScale;
    t_smooth_var bypassMix{1.0f, 1.0f, 0.0f, 0, 0};
    bool filterOn = true;
};

template <typename Path>
void MultimodeFilterControl::run(StandardModule &module, int numFrames, const CutoffLink &link,
                                 Path &path)
{
    const float *audio = module.inputBuffer(1);
    float *out = module.outputBuffer(1);
    if (audio == nullptr || out == nullptr || numFrames <= 0)
        return;
    const float *modulation[8] = {};
    for (int k = 2; k <= 7; ++k)
        modulation[k] = module.inputBuffer(k);
    const StepPlan p = plan(module.getSampleRate(), numFrames);
    float sampled[8] = {};
    int offset = 0;
    for (int i = 0; i < p.steps; ++i)
    {
        const int left = numFrames - offset;
        const int frames = left < p.length ? left : p.length;
        // A step past the end of the call keeps the last step's samples.
        if (frames > 0)
            for (int k = 2; k <= 7; ++k)
                sampled[k] = modulation[k] != nullptr ? modulation[k][offset] : 0.0f;
        ControlStep step = formStep(i, sampled, link);
        step.frames = frames;
        path.prepare(step);
        for (int done = 0; done < frames; done += NanoSvfFilter::frameCapacity)
        {
            const int piece = frames - done < NanoSvfFilter::frameCapacity
                                  ? frames - done
                                  : NanoSvfFilter::frameCapacity;
            path.filter(audio + offset + done, out + offset + done, piece);
        }
        offset += frames;
        module.stepSmoothers();
    }
}
