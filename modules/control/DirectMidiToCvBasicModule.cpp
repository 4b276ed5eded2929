/*
 * Fills five control outputs by cutting each block at its MIDI events. Before an event changes the
 * state, the samples up to it are written from the old state; after the last event, process writes
 * the rest of the block. Gate, pitch and velocity have separate write positions, so an event
 * closes only the spans it affects. Hold counters, ramps, LFO phase and envelope live in the
 * object and carry on across spans and blocks. Idle blocks run the same event path with writing
 * switched off.
 */
#include "modules/control/DirectMidiToCvBasicModule.h"

#include "modular/MidiEventList.h"
#include "modular/module_parameters.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/dsp/sine_polynomial.h"

#include <math.h>
#include <string.h>

namespace
{
constexpr float big = 1.7e38f;
constexpr int retriggerGap = 16;
// Below half the sample rate, so the phase wrap needs one subtraction at most.
constexpr float largestIncrement = 0.49999997f;
} // namespace

void DirectMidiToCvBasicModule::setup(std::istream &)
{
    enableIdleProcessing(true);
    memset(tuning, 0, sizeof tuning);
    wakeUp = false;
    const int millisecond = sampleRate / 1000;
    bendRamp = t_smooth_var{0.0f, 0.0f, 0.0f, 0, millisecond};
    depthRamp = t_smooth_var{0.0f, 0.0f, 0.0f, 0, millisecond};
    lfoPhase = 0.0f;
    lfoIncrement = 0.0f;
    currentNote = 60;
    notePitch = 0.0f;
    envelope.setSampleRate((float)sampleRate);
    // The order matters: parameterChanged sets the delay as segment 0 and the fade as segment 1.
    envelope.addSegment(0.0f, 0.0f, 0, false); // the delay
    envelope.addSegment(1.0f, 0.0f, 0, true);  // the fade-in, then held

    pitchBendRange.init(pitchBendRangeId, "PitchBendRange", 5.0f, 0.0f, big);
    vibratoOnOff.init(vibratoOnOffId, "VibratoOnOff", 1.0f, 0.0f, 1.0f);
    vibratoError.init(vibratoErrorId, "VibratoError", 0.0f, 0.0f, big);
    vibratoDelay.init(vibratoDelayId, "VibratoDelay", 0.0f, 0.0f, big);
    vibratoFade.init(vibratoFadeId, "VibratoFade", 0.0f, 0.0f, big);
    vibratoRate.init(vibratoRateId, "VibratoRate", 0.25f, 5.9604645e-8f, big);
    vibratoMidiCCDepth.init(vibratoMidiCCDepthId, "VibratoMidiCCDepth", 0.05f, 0.0f, big);
    vibratoAmount.init(vibratoAmountId, "VibratoAmount", 0.0f, (int)((float)sampleRate * 0.05f),
                       0.0f, big);
    vibratoMidiCtrl.init(vibratoMidiCtrlId, "VibratoMidiCtrl", 1.0f, 0.0f, 127.0f);
    detune.init(detuneId, "Detune", 0.0f);
    fineTune.init(fineTuneId, "FineTune", 0.0f);
    for (Parameter *p :
         {(Parameter *)&pitchBendRange, (Parameter *)&vibratoOnOff, (Parameter *)&vibratoError,
          (Parameter *)&vibratoDelay, (Parameter *)&vibratoFade, (Parameter *)&vibratoRate,
          (Parameter *)&vibratoMidiCCDepth, (Parameter *)&vibratoAmount})
        addParameter(p, 0);
    addParameter(&vibratoMidiCtrl, PARAM_NOT_LOADED);
    addParameter(&detune, 0);
    addParameter(&fineTune, 0);
    setInputEventPort(1);
}

DirectParameter *DirectMidiToCvBasicModule::workingParameter(int id)
{
    switch (id)
    {
        case pitchBendRangeId:
            return &pitchBendRange;
        case vibratoOnOffId:
            return &vibratoOnOff;
        case vibratoErrorId:
            return &vibratoError;
        case vibratoDelayId:
            return &vibratoDelay;
        case vibratoFadeId:
            return &vibratoFade;
        case vibratoRateId:
            return &vibratoRate;
        case vibratoMidiCCDepthId:
            return &vibratoMidiCCDepth;
        case vibratoMidiCtrlId:
            return &vibratoMidiCtrl;
        case detuneId:
            return &detune;
        case fineTuneId:
            return &fineTune;
        default:
            return nullptr;
    }
}

void DirectMidiToCvBasicModule::drawLfoIncrement()
{
    // The factor is 2/32767, so a draw of 0 gives r = 1 and a draw of 32767 gives r = -1.
    // VibratoError is thus a spread in octaves: at 1, the rate lands between half and double. The
    // increment is in cycles per sample, so 6 Hz at 48000 gives 0.000125.
    const float r = 1.0f - (float)rand15() * 6.103702e-05f;
    float increment = fast_exp2(vibratoError.value * r) * vibratoRate.value / (float)sampleRate;
    // Open ranges reach 1.7e38: an increment that swamps the phase would never wrap.
    if (!isfinite(increment))
        increment = 0.0f;
    else if (increment > largestIncrement)
        increment = largestIncrement;
    lfoIncrement = increment;
}

void DirectMidiToCvBasicModule::parameterChanged(int id, intptr_t how)
{
    switch (id)
    {
        case pitchBendRangeId:
            // A centred bend has target 0 whatever the range. Otherwise semitones become octaves:
            // range 6 at half bend gives 6 / 12 x 0.5 = 0.25.
            if (bendPosition != 0.0f)
                bendRamp.rampTo(pitchBendRange.value / 12.0f * bendPosition);
            break;
        case vibratoMidiCCDepthId:
        {
            const float depth = controllerValue * vibratoMidiCCDepth.value;
            // A change by message glides; other sources take effect at once, and clearing
            // remaining ends a ramp already under way.
            if (how == PARAMETER_SET_BY_MESSAGE)
                depthRamp.rampTo(depth);
            else
            {
                depthRamp.current = depthRamp.target = depth;
                depthRamp.remaining = 0;
            }
            break;
        }
        case vibratoErrorId:
        case vibratoRateId:
            drawLfoIncrement();
            break;
        case vibratoDelayId:
            envelope.setSegmentTime(0, vibratoDelay.value);
            break;
        case vibratoFadeId:
            envelope.setSegmentTime(1, vibratoFade.value);
            break;
        default:
            break;
    }
}

void DirectMidiToCvBasicModule::resetSmoothing()
{
    bendRamp.snapToTarget();
    depthRamp.snapToTarget();
    lfoPhase = 0.0f;
    envelope.reset();
    vibratoAmount.ramp.snapToTarget();
}

void DirectMidiToCvBasicModule::processIdle(int numFrames)
{
    const MidiEventList *events = midiInput(1);
    if (events != nullptr && events->size() > 0)
    {
        // No samples are written while idle, but notes, bends, controller values and tunings must
        // still be followed, or the next active block would start from stale state.
        stateOnly = true;
        process(numFrames);
        stateOnly = false;
    }
    // Set after the call above, since process clears it. Ramps don't step while idle, so the next
    // active block first snaps them and restarts the LFO and the envelope.
    wakeUp = true;
}

void DirectMidiToCvBasicModule::process(int numFrames)
{
    if (wakeUp)
    {
        resetSmoothing();
        wakeUp = false;
    }
    Positions at;
    // Counts for this block only; -1 stands for no release yet.
    int lastNoteOff = -1;
    if (const MidiEventList *events = midiInput(1))
        for (int64_t i = 0; i < events->size(); ++i)
        {
            const t_midi_event &e = events->eventAt(i);
            // Relies on time order: the first event past the block ends the walk.
            if ((int64_t)e.time >= numFrames)
                break;
            handleEvent(e, at, lastNoteOff);
        }
    flushGate(at, numFrames);
    flushPitch(at, numFrames);
    flushVelocity(at, numFrames);
}

void DirectMidiToCvBasicModule::handleEvent(const t_midi_event &e, Positions &at, int &lastNoteOff)
{
    const int t = (int)e.time;
    if (midi_is_note_on(e))
    {
        if (midi_note_in_range(e))
            noteOn(e, at, lastNoteOff);
    }
    else if (midi_is_note_off(e))
    {
        // Releasing an older key changes nothing: with 60 held and 64 played after it, only the
        // release of 64 drops the gate, and 60 doesn't come back.
        if (noteHeld && e.data1 == currentNote)
        {
            flushGate(at, t); // the span up to the release is still high
            noteHeld = false;
            lastNoteOff = t;
        }
    }
    else if (midi_is_pitch_bend(e))
    {
        // Samples before the bend belong to the old target, so they are written before the ramp is
        // redirected.
        flushPitch(at, t);
        bendPosition = midi_bend_position(e);
        bendRamp.rampTo(pitchBendRange.value * (1.0f / 12.0f) * bendPosition);
    }
    else if ((e.status & 0xF0) == 0xB0)
    {
        if (e.data1 == vibratoMidiCtrl.getMidiValue() && vibratoMidiCCDepth.value > 0.0f)
        {
            flushPitch(at, t);
            controllerValue = (float)e.data2 * 0.007874016f;
            depthRamp.rampTo(controllerValue * vibratoMidiCCDepth.value);
        }
    }
    else if (e.status == 0xF0 && e.data1 == tuningMarker)
        retune(e, at);
}

void DirectMidiToCvBasicModule::noteOn(const t_midi_event &e, Positions &at, int lastNoteOff)
{
    const int t = (int)e.time;
    flushGate(at, t);
    // Must come before the envelope restarts, because writing a moving pitch advances the
    // envelope.
    flushPitch(at, t);
    envelope.reset();
    // Velocity 64 gives 0, 127 gives 1 and 1 gives -1.
    const float v = (float)(e.data2 - 64) * 0.015873017f;
    if (v != velocityLevel)
        flushVelocity(at, t);
    // A gate still held, or released at this very sample, would show no low sample between the two
    // notes, so a gap is forced. After an earlier release the new note starts without one.
    if (noteHeld || lastNoteOff == t)
        gateGap = pitchHold = velocityHold = retriggerGap;
    // The old values are saved before they are overwritten; the hold counters replay them during a
    // retrigger.
    previousVelocity = velocityLevel;
    previousPitch = notePitch;
    noteHeld = true;
    currentNote = e.data1;
    velocityLevel = v;
    lfoPhase = 0.0f;
    notePitch = (float)(currentNote - 60) / 12.0f + tuning[currentNote];
}

void DirectMidiToCvBasicModule::retune(const t_midi_event &e, Positions &at)
{
    const int note = e.data2;
    float offset;
    memcpy(&offset, &e.value, sizeof offset);
    // A non-finite offset would stay in the note's pitch for good.
    if (note >= MIDI_NOTE_COUNT || !isfinite(offset) || offset == tuning[note])
        return;
    const float old = tuning[note];
    tuning[note] = offset;
    // This includes a released note, whose pitch is still being output. Only the difference is
    // added: an offset going from 0.25 to 0.5 raises the pitch by 0.25.
    if (note == currentNote)
    {
        flushPitch(at, (int)e.time);
        notePitch += offset - old;
    }
}

void DirectMidiToCvBasicModule::flushGate(Positions &at, int t)
{
    writeGate(at.gate, t);
    at.gate = t;
}

void DirectMidiToCvBasicModule::flushPitch(Positions &at, int t)
{
    writePitch(at.pitch, t);
    at.pitch = t;
}

void DirectMidiToCvBasicModule::flushVelocity(Positions &at, int t)
{
    writeVelocity(at.velocity, t);
    at.velocity = t;
}

void DirectMidiToCvBasicModule::writeGate(int a, int b)
{
    float *out = outputBuffer(1);
    if (stateOnly || out == nullptr)
        return;
    int i = a;
    // The gap can outlast the span: 10 samples written out of 16 leave 6 for the next call.
    for (; i < b && gateGap > 0; ++i, --gateGap)
        out[i] = 0.0f;
    const float level = noteHeld ? 1.0f : 0.0f;
    for (; i < b; ++i)
        out[i] = level;
}

void DirectMidiToCvBasicModule::writeVelocity(int a, int b)
{
    float *out = outputBuffer(3);
    if (stateOnly || out == nullptr)
        return;
    const int h = velocityHold;
    int k = 0;
    if (h > 0)
    {
        // The counter loses two per held sample and one per call, so 16 holds 8 samples in a
        // single span. Cut after 5, it keeps 16 - 1 - 10 = 5, and the next span holds (5 - 1) / 2
        // + 1 = 3 more.
        k = (h - 1) / 2 + 1;
        if (k > b - a)
            k = b - a;
        velocityHold = h - 1 - 2 * k; // below 1 it waits for the next retrigger
    }
    for (int i = a; i < a + k; ++i)
        out[i] = previousVelocity;
    for (int i = a + k; i < b; ++i)
        out[i] = velocityLevel;
}

bool DirectMidiToCvBasicModule::steady() const
{
    // A constant bend is steady, but a constant vibrato depth isn't, as the LFO still moves the
    // pitch. With vibrato off the depths don't matter, since writeMoving multiplies them by the
    // switch.
    if (bendRamp.remaining != 0)
        return false;
    if (vibratoOnOff.value == 0.0f)
        return true;
    const t_smooth_var &amount = vibratoAmount.ramp;
    return depthRamp.remaining == 0 && depthRamp.current == 0.0f && amount.remaining == 0 &&
           amount.current == 0.0f;
}

void DirectMidiToCvBasicModule::writePitch(int a, int b)
{
    // Outputs 2, 4 and 5 are written together: if one has no buffer, none is written, and the
    // ramps, LFO and envelope don't advance.
    if (stateOnly || outputBuffer(2) == nullptr || outputBuffer(4) == nullptr ||
        outputBuffer(5) == nullptr)
        return;
    const int c = b - a;
    int start = a;
    if (pitchHold > 0)
    {
        const int h = pitchHold;
        const int held = h < c ? h : c;
        // Only the base pitch is held back; bend, vibrato and fade keep moving on top of it.
        writeMoving(a, a + held, previousPitch);
        pitchHold = c < h ? h - c - 1 : 0;
        start = a + held;
    }
    if (start >= b)
        return;
    if (!steady())
    {
        writeMoving(start, b, notePitch);
        return;
    }
    // Nothing moves: the LFO, the envelope and the ramps stand still.
    float *pitch = outputBuffer(2);
    float *plain = outputBuffer(4);
    float *modulation = outputBuffer(5);
    const float bend = bendRamp.current;
    const float bent = notePitch + bend + fineTune.value + detune.value;
    const float unbent = notePitch + fineTune.value + detune.value;
    for (int i = start; i < b; ++i)
    {
        pitch[i] = bent;
        plain[i] = unbent;
        modulation[i] = bend;
    }
}

void DirectMidiToCvBasicModule::writeMoving(int a, int b, float p)
{
    float *pitch = outputBuffer(2);
    float *plain = outputBuffer(4);
    float *modulation = outputBuffer(5);
    const float onOff = vibratoOnOff.value;
    const float tuned = p + fineTune.value + detune.value;
    t_smooth_var &amount = vibratoAmount.ramp;
    float phase = lfoPhase;
    for (int i = a; i < b; ++i)
    {
        const float level = envelope.gateWithModulation(true, 0.0f, 0.0f, 1);
        // The delay and fade envelope scales VibratoAmount only; the controller's depth is added
        // unfaded.
        const float depth = (amount.current * level + depthRamp.current) * onOff;
        const float vibrato = depth * sine_polynomial(phase);
        phase += lfoIncrement;
        // A phase of 0.9 plus an increment of 0.3 gives 1.2 and wraps to 0.2.
        if (phase > 1.0f)
            phase -= floorf(phase);
        const float bend = bendRamp.current;
        pitch[i] = tuned + vibrato + bend;
        plain[i] = tuned;
        modulation[i] = vibrato + bend;
        bendRamp.step();
        depthRamp.step();
        amount.step();
    }
    // Stored so that the next span continues the vibrato without a jump.
    lfoPhase = phase;
}
