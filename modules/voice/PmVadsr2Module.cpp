/*
 * Drives one five-segment envelope from a gate and a modulation input. setup creates the segments
 * and registers the parameters; from then on parameterChanged translates each parameter, with its
 * modulator, into segment times, levels and curves. The loop choice decides what the last two
 * segments mean, so configureLoop and the single handlers have to agree on where attack and
 * release settings go. process derives the gate for each sample, directly or through the legato
 * accumulator, and copies the envelope value to the connected outputs.
 */
#include "modules/voice/PmVadsr2Module.h"

#include "modular/module_parameters.h"
#include "modules/dsp/fast_exp2.h"

namespace
{
enum ParameterId
{
    attackId = 1,
    decayId = 2,
    sustainId = 3,
    sustainTimeId = 4,
    releaseId = 5,
    ampModId = 6,
    attackModId = 7,
    linExpId = 8,
    linExpDId = 9,
    linExpSId = 10,
    linExpRId = 11,
    linExpNotSavedId = 12,
    legatoId = 13,
    freeRunId = 14,
    loopId = 15,
    onOffId = 65535,
};

// Added to a parameter's id, this gives the id under which its modulator reports a change.
constexpr int modulator = ModulatableParameterInterface::autoModulatorIndexOffset;

// These numbers are positions in the order of the addSegment calls in setup; changing one means
// changing the other.
enum Segment
{
    attackSegment = 0,
    decaySegment = 1,
    sustainSegment = 2,
    releaseSegment = 3,
    finalSegment = 4,
};

// Modulation can push the time outside the parameter's own range, so the limits apply again here:
// 1000 s with a modulator of 1 would be 2000 s and is held to 1000.
float clampSustainTime(float seconds)
{
    return seconds < 0.1f ? 0.1f : (seconds > 1000.0f ? 1000.0f : seconds);
}

int curveOf(const EnumParameter &choice)
{
    return choice.getMidiValue() != 0 ? 1 : 0;
}

// The modulator counts in octaves: a time of 0.5 s becomes 1 s at +1 and 0.25 s at -1.
template <typename P>
float modulated(const P &p)
{
    return p.getValue() * fast_exp2(p.autoModulator.getValue());
}
} // namespace

float PmVadsr2Module::attackTime() const
{
    return modulated(attack);
}

float PmVadsr2Module::sustainFadeTime() const
{
    return freeRunning() ? 0.0f : clampSustainTime(modulated(sustainTime));
}

void PmVadsr2Module::setup(std::istream &)
{
    setVersion(2);
    legatoAccumulator = 0.0f;
    envelope.setSampleRate((float)sampleRate);
    envelope.retriggerGlideTime = 0.001f;
    envelope.startLevel = 0.0f;
    // The segments must exist before the first parameter is registered, since the handlers address
    // them by number.
    envelope.addSegment(1.0f, 1.0f, 0, false); // attack
    envelope.addSegment(0.0f, 1.0f, 0, false); // decay, to the sustain level
    envelope.addSegment(0.0f, 1.0f, 0, true);  // sustain fade
    envelope.addSegment(0.0f, 1.0f, 0, false); // release, or the second attack of "Once"
    envelope.addSegment(0.0f, 1.0f, 0, false); // final release of "ADR" and "Once"

    // All parameters are initialised before any is registered: parameterChanged reads the loop
    // choice for every id, and the attack handler already depends on it.
    attack.init(attackId, 0.0001f, 30.0f, 0.1f, "attack", 14);
    decay.init(decayId, 0.001f, 30.0f, 1.0f, "decay", 14);
    sustain.init(sustainId, 0.0f, 1.0f, 1.0f, "sustain", 1);
    sustainTime.init(sustainTimeId, 0.1f, 1000.0f, 1000.0f, "sustain_time", 14);
    releaseTime.init(releaseId, 0.001f, 30.0f, 0.1f, "release", 14);
    ampMod.init(ampModId, 0.0f, 8.0f, 0.0f, "amp_mod", 0);
    attackMod.init(attackModId, 0.0f, 8.0f, 0.0f, "attack_mod", 0);
    linExp.init(linExpId, 1, "lin_exp", "Lin", "Exp");
    linExpD.init(linExpDId, 1, "lin_expD", "Lin", "Exp");
    linExpS.init(linExpSId, 1, "lin_expS", "Lin", "Exp");
    linExpR.init(linExpRId, 1, "lin_expR", "Lin", "Exp");
    legato.init(legatoId, 0, "legato", "Off", "On");
    freeRun.init(freeRunId, 0, "free_run", "Off", "On");
    loop.init(loopId, 0, "loop", "Off", "AD", "ADR", "Once");
    onOff.init(onOffId, 1, "on_off", "Off", "On");
    linExpNotSaved.init(linExpNotSavedId, 1, "lin_exp_not_saved", "Lin", "Exp");

    // Each registration configures its segments; the loop choice comes last among the segment
    // settings, and the all-curves choice last of all.
    addParameter(&attack, 0);
    addParameter(&decay, 0);
    addParameter(&sustain, 0);
    addParameter(&sustainTime, 0);
    addParameter(&releaseTime, 0);
    addParameter(&ampMod, 0);
    addParameter(&attackMod, 0);
    addParameter(&linExp, 0);
    addParameter(&linExpD, 0);
    addParameter(&linExpS, 0);
    addParameter(&linExpR, 0);
    addParameter(&legato, 0);
    addParameter(&freeRun, 0);
    addParameter(&loop, 0);
    addParameter(&onOff, 0);
    // Its handler overwrites all the curves, so registering it last leaves them at its default,
    // Exp.
    addParameter(&linExpNotSaved, PARAM_NOT_LOADED | PARAM_NOT_SAVED);
}

// Sets everything that depends on the loop choice, whichever choice was active before. Attack,
// decay and the level depths are the same in every mode and are not touched.
void PmVadsr2Module::configureLoop()
{
    const int choice = loopChoice();
    const float plainRelease = releaseTime.getValue(); // without its modulation
    const int releaseCurve = curveOf(linExpR);
    switch (choice)
    {
        case loopAD:
            envelope.setLoop(0, 2);
            break;
        case loopADR:
            envelope.setLoop(0, 4);
            break;
        default:
            envelope.setLoop(-1, -1);
            break;
    }
    // Both looping choices take the fade out by giving it no time; in "ADR" it sits between the
    // decay and the release.
    envelope.setSegmentTime(sustainSegment,
                            choice == loopAD || choice == loopADR ? 0.0f : sustainFadeTime());
    // In "Once" segment 3 becomes a second attack, so it takes the level, curve, time and time
    // depth of the first, and the release moves on to segment 4.
    if (choice == loopOnce)
    {
        envelope.setSegmentLevel(releaseSegment, 1.0f);
        envelope.setSegmentCurve(releaseSegment, curveOf(linExp));
        envelope.setSegmentTime(releaseSegment, attackTime());
        envelope.setSegmentTimeModDepth(releaseSegment, attackMod.getValue());
    }
    else
    {
        // All four settings are written back, because a previous "Once" would otherwise leave a
        // rise to 1 in place of the release.
        envelope.setSegmentLevel(releaseSegment, 0.0f);
        envelope.setSegmentCurve(releaseSegment, releaseCurve);
        envelope.setSegmentTime(releaseSegment, plainRelease);
        envelope.setSegmentTimeModDepth(releaseSegment, 0.0f);
    }
    if (choice == loopADR || choice == loopOnce)
    {
        envelope.setSegmentCurve(finalSegment, releaseCurve);
        envelope.setSegmentTime(finalSegment, plainRelease);
    }
    else
        envelope.setSegmentTime(finalSegment, 0.0f);
}

void PmVadsr2Module::parameterChanged(int id, intptr_t)
{
    // Settings of the attack also go to segment 3 in "Once", and those of the release go to
    // segment 4 instead of 3.
    const bool once = loopChoice() == loopOnce;
    switch (id)
    {
        case attackId:
        case attackId + modulator:
            envelope.setSegmentTime(attackSegment, attackTime());
            if (once)
                envelope.setSegmentTime(releaseSegment, attackTime());
            break;
        case decayId:
        case decayId + modulator:
            envelope.setSegmentTime(decaySegment, modulated(decay));
            break;
        case sustainId:
        case sustainId + modulator:
        {
            // Modulation is added here, not multiplied as for the times, and the sum is held at 0
            // from below: 0.25 with a modulator of -0.5 gives 0. The sustain level is where the
            // decay ends, hence the decay segment.
            const float level = sustain.getValue() + sustain.autoModulator.getValue();
            envelope.setSegmentLevel(decaySegment, level > 0.0f ? level : 0.0f);
            break;
        }
        case sustainTimeId:
        case sustainTimeId + modulator:
            // While looping in "AD" or "ADR", or free running, the fade must keep its time of 0.
            // configureLoop and the free-run case work out the time again when that state ends.
            if ((loopChoice() == loopOff || once) && !freeRunning())
                envelope.setSegmentTime(sustainSegment, clampSustainTime(modulated(sustainTime)));
            break;
        case releaseId:
        case releaseId + modulator:
            envelope.setSegmentTime(once ? finalSegment : releaseSegment, modulated(releaseTime));
            break;
        case ampModId:
            // The release segment gets the depth in every mode, because configureLoop does not set
            // it when "Once" turns that segment into an attack. The fade and the final release,
            // which both end at 0, get none.
            envelope.setSegmentLevelModDepth(attackSegment, ampMod.getValue());
            envelope.setSegmentLevelModDepth(decaySegment, ampMod.getValue());
            envelope.setSegmentLevelModDepth(releaseSegment, ampMod.getValue());
            break;
        case attackModId:
            envelope.setSegmentTimeModDepth(attackSegment, attackMod.getValue());
            if (once)
                envelope.setSegmentTimeModDepth(releaseSegment, attackMod.getValue());
            break;
        case linExpId:
            envelope.setSegmentCurve(attackSegment, curveOf(linExp));
            if (once)
                envelope.setSegmentCurve(releaseSegment, curveOf(linExp));
            break;
        case linExpDId:
            envelope.setSegmentCurve(decaySegment, curveOf(linExpD));
            break;
        case linExpSId:
            envelope.setSegmentCurve(sustainSegment, curveOf(linExpS));
            break;
        case linExpRId:
            envelope.setSegmentCurve(once ? finalSegment : releaseSegment, curveOf(linExpR));
            break;
        case linExpNotSavedId:
        {
            // One choice sets the curve of all five segments and is then copied to the four
            // separate choices, so that they show what the envelope uses. Each can still be
            // changed on its own afterwards.
            const int choice = linExpNotSaved.getMidiValue() != 0 ? 1 : 0;
            for (int i = 0; i < envelope.segmentCount(); ++i)
                envelope.setSegmentCurve(i, choice);
            EnvelopeCurveParameter *curves[] = {&linExp, &linExpD, &linExpS, &linExpR};
            for (EnvelopeCurveParameter *curve : curves)
            {
                curve->setMidiValue(choice);
                notifyParameter(curve);
            }
            break;
        }
        case legatoId:
            // Only with legato off does a new gate glide the envelope back; setup gives that glide
            // 0.001 s.
            envelope.retriggerGlide = legato.getValue() < 0.5f;
            break;
        case freeRunId:
        {
            envelope.freeRun = freeRunning();
            const int choice = loopChoice();
            // Worked out in both directions: switching on takes the fade away, and switching off
            // restores its clamped time unless a looping choice still needs 0.
            envelope.setSegmentTime(sustainSegment,
                                    freeRunning() || choice == loopAD || choice == loopADR
                                        ? 0.0f
                                        : clampSustainTime(modulated(sustainTime)));
            break;
        }
        case loopId:
            configureLoop();
            break;
        default:
            break; // on_off is read by process
    }
}

void PmVadsr2Module::process(int numFrames)
{
    const float *gateIn = inputBuffer(1);
    const float *modulationIn = inputBuffer(2);
    float *out[3] = {outputBuffer(1), outputBuffer(2), outputBuffer(3)};
    // Switched off, the module puts out 0, the plain gate and a constant 1. The envelope is not
    // advanced and the accumulator stays as it was, so both continue from there when it is
    // switched on again.
    if (onOff.getMidiValue() == 0)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            const float g = gateIn != nullptr ? gateIn[i] : 0.0f;
            if (out[0] != nullptr)
                out[0][i] = 0.0f;
            if (out[1] != nullptr)
                out[1][i] = g > 0.1f ? 1.0f : 0.0f;
            if (out[2] != nullptr)
                out[2][i] = 1.0f;
        }
        return;
    }
    const bool legatoOn = legato.getMidiValue() >= 1;
    for (int i = 0; i < numFrames; ++i)
    {
        // A missing gate input reads as 0, a closed gate.
        const float input = gateIn != nullptr ? gateIn[i] : 0.0f;
        const float m = (modulationIn != nullptr ? modulationIn[i] : 0.0f) - 0.5f;
        bool g;
        if (!legatoOn)
            g = input > 0.1f;
        else
        {
            // A held gate keeps the accumulator at 0.95; after the gate drops it decays for 44
            // samples before the gate falls, so a quick new note continues the envelope.
            const float t = input + legatoAccumulator;
            // At a full gate of 1 the first sample gives t = 1, which is not above 1, and takes
            // the lower branch: the accumulator still becomes 0.95 and the gate opens. From the
            // second sample on, t is 1.95.
            if (t > 1.0f)
            {
                legatoAccumulator = 0.95f;
                g = true;
            }
            else
            {
                legatoAccumulator = 0.95f * t;
                // Written so a NaN input clears it too: held, it would keep the gate shut.
                if (!(legatoAccumulator >= 0.1f))
                    legatoAccumulator = 0.0f;
                // Tests t, not the accumulator just decayed. On the 44th sample after the gate
                // drops t is about 0.105, so the gate is still open although the accumulator has
                // been cleared; it closes on the next sample.
                g = t > 0.1f;
            }
        }
        const float v = envelope.gateWithModulation(g, m, m, 1);
        for (float *o : out)
            if (o != nullptr)
                o[i] = v;
    }
}

void PmVadsr2Module::resetSmoothing()
{
    envelope.reset();
    // A leftover accumulator would hold the gate open for up to 44 more samples and start the
    // freshly reset envelope again without a note.
    legatoAccumulator = 0.0f;
}

int PmVadsr2Module::acceptsMessage(int kind)
{
    // Agrees to kind 12 only while the envelope is idle, so a release still sounding is not cut
    // off.
    return kind == 12 && envelope.isIdle() ? 1 : 0;
}
