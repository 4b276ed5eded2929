// The resonator effect engine: a stereo effect that excites a bank of bar, membrane or plate modes
// with its input, filters and levels the result and mixes it with the dry signal. One flat object
// of nano blocks with fixed connections; twelve control ports (eight user controls, four sync
// inputs that are stored only) and two value slots reporting the limiter.
#pragma once

#include "modules/resonator/nano/NanoAdder.h"
#include "modules/resonator/nano/NanoAmp.h"
#include "modules/resonator/nano/NanoBiquadFilter.h"
#include "modules/resonator/nano/NanoCrossfader.h"
#include "modules/resonator/nano/NanoElement.h"
#include "modules/resonator/nano/NanoEnvelopeMatcher.h"
#include "modules/resonator/nano/NanoExp2.h"
#include "modules/resonator/nano/NanoLimiter.h"
#include "modules/resonator/nano/NanoLog2.h"
#include "modules/resonator/nano/NanoModalResonator.h"
#include "modules/resonator/nano/NanoMultiply.h"
#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoRmsExpander.h"
#include "modules/resonator/nano/NanoRmsGate.h"
#include "modules/resonator/nano/NanoRmsMeter.h"
#include "modules/resonator/nano/NanoSelector.h"
#include "modules/resonator/nano/NanoSwitch.h"
#include "modules/resonator/nano/NanoValueSlot.h"

struct NanoObject
{
    static const int kControlPortCount = 12;

    const float *inputLeft = nullptr;
    const float *inputRight = nullptr;
    float outputLeft[kNanoMaxFrames] = {};
    float outputRight[kNanoMaxFrames] = {};

    NanoPort kDruvelType;  // 0 uniform bar, 1 circular membrane, 2 rectangular plate
    NanoPort kDruvelPitch; // Hz
    NanoPort kDruvelMaterial;
    NanoPort kDruvelPosition;
    NanoPort kDruvelTone;
    NanoPort kDruvelDecay; // seconds
    NanoPort kDruvelMix;   // -1 dry only, 0 both, 1 wet only
    NanoPort kDruvelBypass;
    NanoPort kSyncTempo;
    NanoPort kSyncPlaying;
    NanoPort kSyncPlayingPosition;
    NanoPort kSyncReset;
    NanoValueSlot kLimiterActive;
    NanoValueSlot kLimiterClip;

    NanoAdder outputAdderL;
    NanoAdder outputAdderR;
    NanoSelector typeSelector;
    NanoCrossfader dryWetMixL;
    NanoCrossfader dryWetMixR;
    NanoRmsExpander expanderL;
    NanoRmsExpander expanderR;
    NanoElement<NanoBiquadHighPass> highPassL;
    NanoElement<NanoBiquadHighPass> highPassR;
    NanoAmp wetGainL;
    NanoAmp wetGainR;
    NanoLog2 pitchOctaves;
    NanoAmp inputGainL;
    NanoAmp inputGainR;
    NanoLimiter limiter;
    NanoMultiply toneTimes4;
    NanoElement<NanoEnvelopeMatcher> envelopeMatcherL;
    NanoElement<NanoEnvelopeMatcher> envelopeMatcherR;
    NanoMultiply highPassCutoff;
    NanoRmsGate gateL;
    NanoRmsGate gateR;
    NanoExp2 highPassToneFactor;
    NanoElement<NanoBiquadLowPass> lowPassL;
    NanoElement<NanoBiquadLowPass> lowPassR;
    NanoExp2 lowPassToneFactor;
    NanoMultiply toneTimes6;
    NanoSwitch bypassSwitchL;
    NanoSwitch bypassSwitchR;
    NanoElement<NanoModalResonator> resonatorL;
    NanoElement<NanoModalResonator> resonatorR;
    NanoMultiply pitchRatio;
    NanoMultiply lowPassCutoff;
    NanoRmsMeter inputMeterL;
    NanoRmsMeter inputMeterR;

    // Input samples that are no finite number enter the chain as 0.
    float cleanLeft[kNanoMaxFrames] = {};
    float cleanRight[kNanoMaxFrames] = {};

    // Back to freshly cleared storage: every field zero, every port at the cleared defaults.
    void clearState();
    void init(float sampleRate);
    // Every ramp inside the members arrives at its target and every block starts afresh.
    void jumpToTargets();
    void process(int n);
    // Control port 0..11 in the order above (held to that range).
    NanoPort &controlPort(int index);
};
