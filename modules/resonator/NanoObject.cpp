/*
 * Renders a stereo resonator chain block by block through nodes that hold pointers into each
 * other's output buffers. Each side passes a bypass switch, input gain, high-pass, low-pass, gate,
 * expander, resonator and envelope matcher, is mixed with the gained input, and meets the other
 * side in one shared limiter before the output adders. init sets the ports and makes the
 * connections, so it has to run before process, and again after clearState. process first updates
 * the user controls, then derives the control values, then renders the audio nodes in dependency
 * order, so a block hears its own control changes.
 */
#include "modules/resonator/NanoObject.h"

#include <math.h>
#include <new>

namespace
{
// Pointers to members, so one table serves any NanoObject. The position in the table is the index
// callers pass to controlPort, so reordering it changes which control an index reaches.
NanoPort NanoObject::*const CONTROL_PORTS[NanoObject::kControlPortCount] = {
    &NanoObject::kDruvelType,     &NanoObject::kDruvelPitch,         &NanoObject::kDruvelMaterial,
    &NanoObject::kDruvelPosition, &NanoObject::kDruvelTone,          &NanoObject::kDruvelDecay,
    &NanoObject::kDruvelMix,      &NanoObject::kDruvelBypass,        &NanoObject::kSyncTempo,
    &NanoObject::kSyncPlaying,    &NanoObject::kSyncPlayingPosition, &NanoObject::kSyncReset,
};

// Outer port indices of the elements, in their blocks' port order.
enum ResonatorPort
{
    RESONATOR_PITCH = 0,
    RESONATOR_DECAY0 = 1,
    RESONATOR_GAMMA = 2,
    RESONATOR_EXCI_X = 4,
    // Receives typeSelector's output (1, 3 or 5), not the 0 to 2 of kDruvelType.
    RESONATOR_TYPE = 7,
};

enum MatcherPort
{
    MATCHER_REFERENCE = 0,
    MATCHER_INTEGRATION_TIME = 2,
    MATCHER_MAX_GAIN = 4,
    // Fed with the same decay time as the resonator's decay port, so both follow one control.
    MATCHER_RELEASE_TIME = 5,
};

// Index 0 is kCutoff in NanoBiquadFilter::port, for the low-pass and the high-pass alike.
const int FILTER_CUTOFF = 0;

// Shared by filters, resonators and matchers, so the three time saver settings are the same for
// every element of the chain.
template <class B>
void initElement(NanoElement<B> &e, float sampleRate)
{
    e.init(sampleRate);
    e.kCPUTimeSaverInputThreshold.latch(0.000061f);
    e.kCPUTimeSaverOutputThreshold.latch(0.000015f);
    e.kCPUTimeSaverOutputTime.latch(1.0f);
}

// Sets up one side in two passes: first the nodes with their fixed settings, then the connections.
// The passes must not be swapped, because a node's init, as in NanoAmp or NanoAdder, points its
// inputs back at the shared context. The pointers lead into this very object, so a copied or moved
// NanoObject would go on reading the buffers of the old one.
void initChannel(NanoObject &o, float rate, NanoSwitch &bypass, NanoAmp &inputGain,
                 NanoElement<NanoBiquadHighPass> &highPass, NanoElement<NanoBiquadLowPass> &lowPass,
                 NanoRmsMeter &meter, NanoRmsGate &gate, NanoRmsExpander &expander,
                 NanoElement<NanoModalResonator> &resonator,
                 NanoElement<NanoEnvelopeMatcher> &matcher, NanoCrossfader &mix, NanoAmp &wetGain,
                 NanoAdder &outputAdder, const float *limiterOutput, int side)
{
    bypass.init(rate);
    bypass.kSelector.min = 0.0f;
    bypass.kSelector.max = 1.0f;
    bypass.kSelector.rampMode = kNanoRampInteger;
    inputGain.init(rate);
    initElement(highPass, rate);
    initElement(lowPass, rate);
    meter.init(rate);
    meter.kIntegrationTime.latch(0.1f);
    gate.init(rate);
    gate.kGateLevel.latch(0.000063f);
    gate.kPeakWakeLevel.latch(0.01f);
    expander.init(rate);
    expander.kKneeLevel.latch(0.003162f);
    initElement(resonator, rate);
    initElement(matcher, rate);
    matcher.outer[MATCHER_INTEGRATION_TIME].latch(0.1f);
    matcher.outer[MATCHER_MAX_GAIN].latch(1.0f);
    mix.init(rate);
    // mix.init leaves kValue with an open range and immediate changes, so range and ramp are
    // narrowed after it. The limits matter because the crossfader's quadratic fades turn back
    // upwards beyond -1 and 1.
    mix.kValue.min = -1.0f;
    mix.kValue.max = 1.0f;
    mix.kValue.rampMode = kNanoRampLinear;
    mix.kValue.step = 0.01f;
    wetGain.init(rate);
    // Doubles the whole mix, the dry part included, since this node sits behind the crossfader.
    // The limiter then sees the doubled level.
    wetGain.kAmp.latch(2.0f);
    outputAdder.init(rate);

    inputGain.input = bypass.output[0];
    highPass.block.input = inputGain.output;
    lowPass.block.input = highPass.block.output;
    // The meter taps the signal ahead of the filters, so gate, expander and matcher follow the
    // level of the unfiltered input and do not react to the tone control.
    meter.input = inputGain.output;
    gate.input = lowPass.block.output;
    expander.input = gate.output;
    resonator.block.input = expander.output;
    matcher.block.input = resonator.block.output;
    // The dry path is taken after the input gain and before the filters, so the tone control
    // colours only the wet path.
    mix.input1 = inputGain.output;
    mix.input2 = matcher.block.output;
    wetGain.input = mix.output;
    if (side == 0)
        o.limiter.inputLeft = wetGain.output;
    else
        o.limiter.inputRight = wetGain.output;
    // The switch's second output joins behind the limiter, so what it carries reaches the output
    // without filtering, mixing or limiting.
    outputAdder.input1 = limiterOutput;
    outputAdder.input2 = bypass.output[1];
}

void jumpPorts(NanoPort *const *ports, int count)
{
    for (int i = 0; i < count; ++i)
        ports[i]->jump();
}

// Points the chain at the input, or at a copy with every non-finite sample made 0: one NaN or
// infinity would otherwise stay in the filters' and resonators' memories for good.
const float *finiteInput(const float *in, float *clean, int n)
{
    bool finite = true;
    for (int j = 0; j < n; ++j)
        finite = finite && isfinite(in[j]);
    // In the usual case nothing is copied and the chain reads the caller's buffer directly, which
    // must therefore stay valid until process returns.
    if (finite)
        return in;
    // For example 0.5, NaN, -0.2 becomes 0.5, 0, -0.2; finite neighbours keep their values.
    for (int j = 0; j < n; ++j)
        clean[j] = isfinite(in[j]) ? in[j] : 0.0f;
    return clean;
}
} // namespace

// The float cast only suits nanoClampedIndex; an index beyond the table yields a port at its edge
// rather than a read outside it.
NanoPort &NanoObject::controlPort(int index)
{
    return this->*CONTROL_PORTS[nanoClampedIndex((float)index, kControlPortCount)];
}

// Rebuilds the object in place, which also drops the connections made by init: the adders, for
// example, read the shared context again. Call init before rendering after this.
void NanoObject::clearState()
{
    // Value-initialised: zeroed, then every port's cleared defaults (reading its own value).
    new (this) NanoObject();
}

// The order counts: each node's init comes before the latches that replace its defaults, and the
// limiter is initialised before initChannel writes its two inputs.
void NanoObject::init(float sampleRate)
{
    kDruvelType.init("kDruvelType", 0.0f, 2.0f, kNanoRampInteger, 1.0f);
    kDruvelPitch.init("kDruvelPitch", 20.0f, 4000.0f, kNanoRampImmediate, 261.62558f);
    kDruvelMaterial.init("kDruvelMaterial", -3.0f, 0.5f, kNanoRampImmediate, -1.0f);
    kDruvelPosition.init("kDruvelPosition", 0.05f, 0.5f, kNanoRampImmediate, 0.25f);
    kDruvelTone.init("kDruvelTone", -1.0f, 1.0f, kNanoRampImmediate, 0.0f);
    kDruvelDecay.init("kDruvelDecay", 0.005f, 5.0f, kNanoRampImmediate, 0.005f);
    kDruvelMix.init("kDruvelMix", -1.0f, 1.0f, kNanoRampImmediate, 0.0f);
    kDruvelBypass.init("kDruvelBypass", 0.0f, 1.0f, kNanoRampInteger, 0.0f);
    kSyncTempo.init("kSyncTempo", 0.0f, 100000.0f, kNanoRampImmediate, 120.0f);
    kSyncPlaying.init("kSyncPlaying", 0.0f, 1.0f, kNanoRampInteger, 0.0f);
    kSyncPlayingPosition.init("kSyncPlayingPosition", -8388608.0f, 8388608.0f, kNanoRampImmediate,
                              1.0f);
    kSyncReset.init("kSyncReset", 0.0f, 1.0f, kNanoRampInteger, 0.0f);
    kLimiterActive = {"kLimiterActive", 0.0f};
    kLimiterClip = {"kLimiterClip", 0.0f};

    typeSelector.init(sampleRate);
    typeSelector.kSelector.min = 0.0f;
    typeSelector.kSelector.max = 2.0f;
    typeSelector.kSelector.rampMode = kNanoRampInteger;
    // Translates the user's type into the resonator's own numbering: 0 becomes 1, 1 becomes 3 and
    // 2 becomes 5.
    typeSelector.kIn1.latch(1.0f);
    typeSelector.kIn2.latch(3.0f);
    typeSelector.kIn3.latch(5.0f);
    pitchOctaves.init(sampleRate);
    limiter.init(sampleRate);
    limiter.kThreshold.latch(0.891251f); // -1 dB
    limiter.kAttack.latch(0.0001f);
    toneTimes4.init(sampleRate);
    toneTimes4.kIn1.latch(4.0f);
    toneTimes6.init(sampleRate);
    toneTimes6.kIn1.latch(6.0f);
    // The third factor is the fixed part of the cutoff, half the pitch. Tone scales it by 2 to the
    // power of 4 times tone, so at 261.6 Hz the result is about 8 Hz for tone -1, 131 Hz for 0 and
    // 2093 Hz for 1.
    highPassCutoff.init(sampleRate, 3);
    highPassCutoff.kIn3.latch(0.5f);
    // Here the fixed factor is 64 and tone counts sixfold: at 261.6 Hz, tone -1 gives 261.6 Hz and
    // tone 0 about 16744 Hz. Higher settings soon pass half the sample rate, where the filter's
    // own limits hold the cutoff.
    lowPassCutoff.init(sampleRate, 3);
    lowPassCutoff.kIn3.latch(64.0f);
    pitchRatio.init(sampleRate);
    // About 1 / 261.6, so the logarithm taken later is 0 near 261.6 Hz and about 1 at 523.3 Hz.
    pitchRatio.kIn2.latch(0.003822f);
    highPassToneFactor.init(sampleRate);
    lowPassToneFactor.init(sampleRate);

    initChannel(*this, sampleRate, bypassSwitchL, inputGainL, highPassL, lowPassL, inputMeterL,
                gateL, expanderL, resonatorL, envelopeMatcherL, dryWetMixL, wetGainL, outputAdderL,
                limiter.outputLeft, 0);
    initChannel(*this, sampleRate, bypassSwitchR, inputGainR, highPassR, lowPassR, inputMeterR,
                gateR, expanderR, resonatorR, envelopeMatcherR, dryWetMixR, wetGainR, outputAdderR,
                limiter.outputRight, 1);
}

// Jumps the ports first and then resets the blocks, so that rendering resumes without glides from
// old values and without remains of old audio.
void NanoObject::jumpToTargets()
{
    NanoPort *const nodePorts[] = {
        &typeSelector.kSelector,
        &typeSelector.kIn1,
        &typeSelector.kIn2,
        &typeSelector.kIn3,
        &dryWetMixL.kValue,
        &dryWetMixR.kValue,
        &expanderL.kRMSInput,
        &expanderL.kKneeLevel,
        &expanderR.kRMSInput,
        &expanderR.kKneeLevel,
        &wetGainL.kAmp,
        &wetGainL.kReset,
        &wetGainR.kAmp,
        &wetGainR.kReset,
        &pitchOctaves.kValue,
        &inputGainL.kAmp,
        &inputGainL.kReset,
        &inputGainR.kAmp,
        &inputGainR.kReset,
        &limiter.kThreshold,
        &limiter.kAttack,
        &limiter.kRelease,
        &toneTimes4.kIn1,
        &toneTimes4.kIn2,
        &toneTimes4.kIn3,
        &highPassCutoff.kIn1,
        &highPassCutoff.kIn2,
        &highPassCutoff.kIn3,
        &gateL.kRMSInput,
        &gateL.kGateLevel,
        &gateL.kPeakWakeLevel,
        &gateL.kReleaseFactorPerSecond,
        &gateR.kRMSInput,
        &gateR.kGateLevel,
        &gateR.kPeakWakeLevel,
        &gateR.kReleaseFactorPerSecond,
        &highPassToneFactor.kValue,
        &lowPassToneFactor.kValue,
        &toneTimes6.kIn1,
        &toneTimes6.kIn2,
        &toneTimes6.kIn3,
        &bypassSwitchL.kSelector,
        &bypassSwitchR.kSelector,
        &pitchRatio.kIn1,
        &pitchRatio.kIn2,
        &pitchRatio.kIn3,
        &lowPassCutoff.kIn1,
        &lowPassCutoff.kIn2,
        &lowPassCutoff.kIn3,
        &inputMeterL.kIntegrationTime,
        &inputMeterR.kIntegrationTime,
    };
    // The list is kept by hand: a node added to the chain needs its ports entered above, or its
    // ramps will run on after a jump. Elements are left out because they handle their own ports
    // below.
    jumpPorts(nodePorts, (int)(sizeof nodePorts / sizeof nodePorts[0]));
    // The elements jump their outer, wrapper and inner ports and reset their blocks (the filters
    // clear their memories).
    highPassL.jumpToTargets();
    highPassR.jumpToTargets();
    lowPassL.jumpToTargets();
    lowPassR.jumpToTargets();
    // With an empty mean square the level builds up from silence again instead of starting from
    // the audio before the jump.
    inputMeterL.meanSquare = 0.0f;
    inputMeterR.meanSquare = 0.0f;
    gateL.reset();
    gateR.reset();
    expanderL.reset();
    expanderR.reset();
    resonatorL.jumpToTargets();
    resonatorR.jumpToTargets();
    envelopeMatcherL.jumpToTargets();
    envelopeMatcherR.jumpToTargets();
    limiter.reset();
}

// Both input pointers must be set and hold n samples. A frame count that is not valid returns at
// once and leaves the previous block in the output buffers.
void NanoObject::process(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    // 1. User controls, in this order.
    const bool bypassChanged = kDruvelBypass.update();
    // update reports a change once, so each flag has to serve every node that depends on the
    // control within this call; a node skipped here would keep its old value until the control
    // moves again.
    const bool toneChanged = kDruvelTone.update();
    const bool pitchChanged = kDruvelPitch.update();
    const bool typeChanged = kDruvelType.update();
    const bool decayChanged = kDruvelDecay.update();
    const bool materialChanged = kDruvelMaterial.update();
    const bool positionChanged = kDruvelPosition.update();
    const bool mixChanged = kDruvelMix.update();
    const float type = kDruvelType.current;
    const float pitch = kDruvelPitch.current;
    const float tone = kDruvelTone.current;
    const float decay = kDruvelDecay.current;
    const float bypass = kDruvelBypass.current;

    // 2.
    bypassSwitchL.input = finiteInput(inputLeft, cleanLeft, n);
    bypassSwitchR.input = finiteInput(inputRight, cleanRight, n);

    // 3 to 5: the control nodes fed by the user controls.
    if (typeChanged)
        typeSelector.kSelector.latch(type);
    // Runs in each block, changed or not, so that its output is current when the resonators read
    // it further down.
    typeSelector.process();
    if (pitchChanged)
        pitchRatio.kIn1.latch(pitch);
    pitchRatio.process();
    if (toneChanged)
        toneTimes6.kIn2.latch(tone);
    toneTimes6.process();
    if (toneChanged)
        toneTimes4.kIn2.latch(tone);
    toneTimes4.process();

    // 6.
    if (bypassChanged)
        bypassSwitchR.kSelector.latch(bypass);
    bypassSwitchR.render(n);
    if (bypassChanged)
        bypassSwitchL.kSelector.latch(bypass);
    bypassSwitchL.render(n);

    // 7, 8.
    pitchOctaves.kValue.latch(pitchRatio.kOutValue.value);
    pitchOctaves.process();
    lowPassToneFactor.kValue.latch(toneTimes6.kOutValue.value);
    lowPassToneFactor.process();
    highPassToneFactor.kValue.latch(toneTimes4.kOutValue.value);
    highPassToneFactor.process();

    // 9 to 11.
    inputGainR.render(n);
    inputGainL.render(n);
    if (pitchChanged)
        lowPassCutoff.kIn1.latch(pitch);
    // The tone factor is latched each block, while pitch is latched only when it changed, since it
    // comes straight from a control.
    lowPassCutoff.kIn2.latch(lowPassToneFactor.kOutValue.value);
    lowPassCutoff.process();
    if (pitchChanged)
        highPassCutoff.kIn1.latch(pitch);
    highPassCutoff.kIn2.latch(highPassToneFactor.kOutValue.value);
    highPassCutoff.process();

    // 12 to 14: high-pass, meters, low-pass.
    highPassR.outer[FILTER_CUTOFF].latch(highPassCutoff.kOutValue.value);
    highPassR.render(n);
    highPassL.outer[FILTER_CUTOFF].latch(highPassCutoff.kOutValue.value);
    highPassL.render(n);
    inputMeterR.render(n);
    inputMeterL.render(n);
    lowPassR.outer[FILTER_CUTOFF].latch(lowPassCutoff.kOutValue.value);
    lowPassR.render(n);
    lowPassL.outer[FILTER_CUTOFF].latch(lowPassCutoff.kOutValue.value);
    lowPassL.render(n);

    // 15, 16: gates and expanders follow the input meters.
    const float levelR = inputMeterR.kLastRMSOut.value;
    const float levelL = inputMeterL.kLastRMSOut.value;
    gateR.kRMSInput.latch(levelR);
    gateR.render(n);
    gateL.kRMSInput.latch(levelL);
    gateL.render(n);
    expanderR.kRMSInput.latch(levelR);
    expanderR.render(n);
    expanderL.kRMSInput.latch(levelL);
    expanderL.render(n);

    // 17: resonators.
    NanoElement<NanoModalResonator> *const resonators[2] = {&resonatorR, &resonatorL};
    // The sides share pitch, type, decay, material and position; only the audio differs, coming
    // from each side's expander.
    for (NanoElement<NanoModalResonator> *r : resonators)
    {
        r->outer[RESONATOR_PITCH].latch(pitchOctaves.kOutValue.value);
        r->outer[RESONATOR_TYPE].latch(typeSelector.kOutValue.value);
        if (decayChanged)
            r->outer[RESONATOR_DECAY0].latch(decay);
        if (materialChanged)
            r->outer[RESONATOR_GAMMA].latch(kDruvelMaterial.current);
        if (positionChanged)
            r->outer[RESONATOR_EXCI_X].latch(kDruvelPosition.current);
        r->render(n);
    }

    // 18: envelope matchers follow the input level.
    if (decayChanged)
        envelopeMatcherR.outer[MATCHER_RELEASE_TIME].latch(decay);
    // The reference is the level of the gained input on the same side, so the matcher compares the
    // resonator's output with what was played into that side.
    envelopeMatcherR.outer[MATCHER_REFERENCE].latch(levelR);
    envelopeMatcherR.render(n);
    if (decayChanged)
        envelopeMatcherL.outer[MATCHER_RELEASE_TIME].latch(decay);
    envelopeMatcherL.outer[MATCHER_REFERENCE].latch(levelL);
    envelopeMatcherL.render(n);

    // 19 to 21.
    if (mixChanged)
        dryWetMixR.kValue.latch(kDruvelMix.current);
    dryWetMixR.render(n);
    if (mixChanged)
        dryWetMixL.kValue.latch(kDruvelMix.current);
    dryWetMixL.render(n);
    wetGainR.render(n);
    wetGainL.render(n);
    // One limiter takes both sides, so both wet gains must have rendered before it, and the
    // adders, which read its outputs, come after.
    limiter.render(n);
    outputAdderR.render(n);
    outputAdderL.render(n);

    // 22, 23.
    kLimiterActive.value = limiter.limiter_active.value;
    kLimiterClip.value = limiter.clip.value;
    for (int j = 0; j < n; ++j)
    {
        // Callers read these copies, so the adders' buffers stay internal to the chain.
        outputLeft[j] = outputAdderL.output[j];
        outputRight[j] = outputAdderR.output[j];
    }
}
