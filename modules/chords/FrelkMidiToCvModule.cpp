/*
 * Turns events into sample-accurate control signals by writing the outputs late. A handler first
 * calls write() to fill an output with the old value up to the event's sample, then changes the
 * string or shared state; finishBlock() fills the rest of the block. Reversing that order would
 * put the new value in samples before the event. Wheel, pressure, mod wheel and keyswitch notes
 * are shared state, from which bendTarget(), slideOffset() and vibratoDepthTarget() work out what
 * a string should do. Slides alter the fret pitch, while bends, vibrato and fine tuning go to the
 * pitch modulation output.
 */
#include "modules/chords/FrelkMidiToCvModule.h"

#include "modular/midi_event.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/time_saver.h"
#include "modules/dsp/fast_exp2.h"

namespace
{
const int openNotes[FrelkMidiToCvModule::stringCount] = {64, 59, 55, 50, 45, 40};

// Octaves a fretted string sounds sharp of its equal-tempered pitch, frets 1 to 10.
const float intonation[10] = {0.0058333334f,  0.0033333334f,  0.0016666667f, 0.00083333335f,
                              0.00066666666f, 0.00041666668f, 0.00025f,      0.00016666666f,
                              0.000125f,      0.000083333332f};

// The order in which a block's end writes a string's outputs: fret pitch, velocity, left-hand
// mute, palm mute, left-hand and right-hand triggers, pitch modulation.
const int finishOrder[FrelkMidiToCvModule::kindCount] = {4, 6, 1, 0, 3, 2, 5};

// effectiveMode() returns the parameter's index unchanged, so these values must follow the order
// of the pitch_wheel_mode choices.
enum WheelMode
{
    bendMode = 0,
    slideMode = 1,
    tremoloBarMode = 2
};

// One sine-like period over 0 <= u < 1.
float vibratoWave(float u)
{
    // Zero at u = 0, 0.5 and 1, about 1 at 0.25 and about -1 at 0.75, so the phase can wrap
    // without a jump.
    return ((((-48.754105f * u + 121.88526f) * u - 85.31969f) * u + 6.094263f) * u + 6.094263f) * u;
}

// Large offsets are compressed: a bend rises a little less than linearly, a dip falls a little
// more.
float shapeOffset(float x)
{
    // In octaves: 2 semitones up, x = 0.1667, becomes about 0.151, and 2 semitones down becomes
    // about -0.191.
    if (x > 0.0f)
        return x * fast_exp2(-0.83333f * x);
    if (x < 0.0f)
        return x * fast_exp2(-1.2000048f * x);
    return 0.0f;
}

bool isNoteOn(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0x90 && e.data2 > 0;
}

bool isNoteOff(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0);
}

bool endsAllNotes(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0xB0 && (e.data1 == 123 || e.data1 == 120);
}
} // namespace

void FrelkMidiToCvModule::setup(std::istream &)
{
    for (GuitarString &g : strings)
    {
        g = GuitarString();
        g.bend.rampLength = sampleRate / 200;
        g.vibratoDepth.rampLength = sampleRate / 1000;
        // Makes finishBlock() fill the outputs in the first block even when no event arrives.
        for (bool &c : g.changedLast)
            c = true;
    }
    pressureTrigger.setup(sampleRate);

    for (int s = 0; s < stringCount; ++s)
    {
        diagram[s].init(fretCellId + s, 0.0f, 6.0f, 5.0f, nullptr, 0);
        addParameter(&diagram[s], PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE);
    }
    pitchBendRange.init(pitchBendRangeId, 1, "pitch_bend_range", "0 semitone", "1 semitone",
                        "2 semitones", "3 semitones", "4 semitones", "5 semitones", "6 semitones",
                        "7 semitones", "8 semitones", "9 semitones", "10 semitones", "11 semitones",
                        "1 octave");
    pitchWheelMode.init(pitchWheelModeId, 0, "pitch_wheel_mode", "Bend", "Slide", "Tremolo Bar");
    afterTouchDepth.init(afterTouchDepthId, 0.0f, 2.0f, 1.0f, "after_touch_depth", 2);
    vibratoDepth.init(vibratoDepthId, 0.0f, 0.5f, 0.0f, "vibrato_depth", 2);
    vibratoSpeed.init(vibratoSpeedId, 3.0f, 7.0f, 5.0f, "vibrato_speed", 3);
    fineTune.init(fineTuneId, -0.5f, 0.5f, 0.0f, "fine_tune", 1);
    afterTouchThreshold.init(afterTouchThresholdId, 0, "after_touch_threshold", "0", "16", "32",
                             "48", "64", "80", "96", "112");
    afterTouchMode.init(afterTouchModeId, 0, "after_touch_mode", "Continuous", "Trigger");
    afterTouchAttack.init(afterTouchAttackId, 0.0f, 1.0f, 0.2f, "after_touch_attack", 1);
    afterTouchDecay.init(afterTouchDecayId, 0.0f, 1.0f, 0.2f, "after_touch_decay", 1);
    // The slot after the six cells holds the base fret; 25 stands for no fret to show.
    diagram[stringCount].init(baseFretId, 0.0f, 25.0f, 25.0f, nullptr, 0);
    for (Parameter *p :
         {(Parameter *)&pitchBendRange, (Parameter *)&pitchWheelMode, (Parameter *)&afterTouchDepth,
          (Parameter *)&vibratoDepth, (Parameter *)&vibratoSpeed, (Parameter *)&fineTune,
          (Parameter *)&afterTouchThreshold, (Parameter *)&afterTouchMode,
          (Parameter *)&afterTouchAttack, (Parameter *)&afterTouchDecay})
        addParameter(p, 0);
    addParameter(&diagram[stringCount], PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE);
    // The outputs are signals; only the input carries events.
    setInputEventPort(1);
}

void FrelkMidiToCvModule::parameterChanged(int id, intptr_t how)
{
    switch (id)
    {
        case vibratoSpeedId:
            phaseIncrement = effectiveVibratoSpeed() / (float)sampleRate;
            break;
        case vibratoDepthId:
            for (GuitarString &g : strings)
            {
                g.vibratoDepth.rampTo(vibratoDepthTarget());
                if (how == PARAMETER_LOADED)
                    g.vibratoDepth.snapToTarget();
            }
            break;
        case fineTuneId:
            // renderPitchModulation() reads the tuning directly, so without this mark
            // finishBlock() would not rewrite an idle string.
            for (GuitarString &g : strings)
                g.changedLast[pitchModulationKind] = true;
            break;
        case afterTouchModeId:
            pressure = 0.0f;
            pressureTrigger.forgetPressure();
            break;
        default:
            break;
    }
}

void FrelkMidiToCvModule::resetSmoothing()
{
    // Cleared first, because vibratoDepthTarget() multiplies by it and so gives 0 below.
    modWheel = 0.0f;
    for (GuitarString &g : strings)
    {
        g.bend.snapToTarget();
        g.vibratoDepth.rampTo(vibratoDepthTarget());
        g.vibratoDepth.snapToTarget();
        for (bool &c : g.changedLast)
            c = true;
    }
}

int FrelkMidiToCvModule::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_POLY_CPU_TIME_SAVER)
        return 0;
    voices = setup_read_poly_time_saver(args);
    return 1;
}

void FrelkMidiToCvModule::wake(int s)
{
    // Nothing is woken until a voice table has arrived, and strings beyond its size are skipped.
    if (voices != nullptr && voices->savers != nullptr && s < voices->maximum)
        time_saver_wake_saver(&voices->savers[s]);
}

int FrelkMidiToCvModule::effectiveMode() const
{
    // Held keyswitches override the parameter, and 15 or 16 win over 17 or 18.
    if (held(15) || held(16))
        return tremoloBarMode;
    if (held(17) || held(18))
        return slideMode;
    return pitchWheelMode.getMidiValue();
}

float FrelkMidiToCvModule::effectiveRange() const
{
    // The pairs differ from those in effectiveMode(): 15 and 17 choose 2 semitones, 16 and 18 an
    // octave. Without a key the choice index is the range itself, as the list starts at 0
    // semitones.
    if (held(15) || held(17))
        return 2.0f;
    if (held(16) || held(18))
        return 12.0f;
    return (float)pitchBendRange.getMidiValue();
}

// phaseIncrement caches this result, so it has to be worked out again when the parameter or notes
// 20 to 22 change.
float FrelkMidiToCvModule::effectiveVibratoSpeed() const
{
    if (held(20))
        return 3.5f;
    if (held(21))
        return 4.6f;
    if (held(22))
        return 6.0f;
    return vibratoSpeed.getValue();
}

float FrelkMidiToCvModule::vibratoDepthTarget() const
{
    const bool keyed = held(20) || held(21) || held(22);
    // Semitones divided by 12 give octaves. With a speed key held the depth is a fixed eighth of a
    // semitone at full mod wheel, about 0.0104 octaves.
    return modWheel * (keyed ? 0.125f : vibratoDepth.getValue()) / 12.0f;
}

float FrelkMidiToCvModule::bendTarget(int s) const
{
    const int mode = effectiveMode();
    float target = 0.0f;
    // Slide mode adds nothing here; slideOffset() puts the wheel into the fret pitch instead.
    if (mode == tremoloBarMode || (mode == bendMode && s == selected))
        target = wheel * effectiveRange() / 12.0f;
    if (s == selected)
    {
        const bool continuous = afterTouchMode.getMidiValue() == 0;
        // The part above the threshold is stretched back to 0..1. At choice "64", pressure 96/127
        // gives 32/63, about 0.51 of the depth. The highest choice is 112/127, so the divisor 1 -
        // d stays above 0. In "Trigger" mode process() has already handed the threshold to
        // pressureTrigger.
        const float d =
            continuous ? (float)(16 * afterTouchThreshold.getMidiValue()) / 127.0f : 0.0f;
        const float depth = held(19) ? 2.0f : afterTouchDepth.getValue();
        if (pressure > d)
            target += (pressure - d) / (1.0f - d) * depth / 12.0f;
    }
    return target;
}

float FrelkMidiToCvModule::slideOffset() const
{
    if (effectiveMode() != slideMode)
        return 0.0f;
    const float x = effectiveRange() * wheel;
    // Truncation after adding 0.4 moves to the next semitone from about 0.6 on: 1.5 gives 1 and
    // 1.7 gives 2. The sign is taken off first so both directions step alike.
    const float steps = (float)(int)((x < 0.0f ? -x : x) + 0.4f);
    return x < 0.0f ? -steps : steps;
}

float FrelkMidiToCvModule::fretPitch(int s) const
{
    const GuitarString &g = strings[s];
    // The slide counts towards the fret. String 0 with note 67 and no slide is at fret 3, giving
    // 7/12 + 0.0016667, about 0.585 octaves. Open strings and frets above 10 get no offset.
    const int fret = g.note + (int)g.slide - openNotes[s];
    const float offset = fret >= 1 && fret <= 10 ? intonation[fret - 1] : 0.0f;
    return (float)(g.note - 60) / 12.0f + g.slide / 12.0f + offset;
}

float FrelkMidiToCvModule::outputValue(int s, int k) const
{
    const GuitarString &g = strings[s];
    switch (k)
    {
        case palmMuteKind:
            return palmMute ? 0.0f : 1.0f;
        case leftHandMuteKind:
            return !g.released && !g.leftHandMute ? 1.0f : 0.0f;
        case fretPitchKind:
            return fretPitch(s);
        case velocityKind:
            return (float)g.velocity / 127.0f;
        default:
            return 0.0f;
    }
}

void FrelkMidiToCvModule::write(int s, int k, int t, bool flag)
{
    GuitarString &g = strings[s];
    // Set even when there is nothing to fill, as for an event at sample 0; finishBlock() still has
    // to write the samples after it.
    if (flag)
        g.changed[k] = true;
    const int from = g.written[k];
    if (t <= from)
        return;
    g.written[k] = t;
    float *out = outputBuffer(kindCount * s + k + 1);
    if (out == nullptr)
        return;
    if (k == pitchModulationKind)
    {
        renderPitchModulation(s, out, from, t - from);
        return;
    }
    if (k == rightHandTrigKind || k == leftHandTrigKind)
    {
        // An impulse goes to the first unwritten sample, which is where the event was. For a
        // trigger at sample 100 the handler fills 0 to 99 and then sets the flag, and the next
        // write puts 1.0 at 100 and zeros after it. Two triggers at one sample give one impulse.
        bool &pending = k == rightHandTrigKind ? g.rightPending : g.leftPending;
        out[from] = pending ? 1.0f : 0.0f;
        pending = false;
        for (int i = from + 1; i < t; ++i)
            out[i] = 0.0f;
        return;
    }
    const float v = outputValue(s, k);
    for (int i = from; i < t; ++i)
        out[i] = v;
}

void FrelkMidiToCvModule::renderPitchModulation(int s, float *out, int first, int count)
{
    GuitarString &g = strings[s];
    const bool vibrato = g.vibratoDepth.current > 0.0f && g.note != openNotes[s];
    const float fine = fineTune.getValue() / 12.0f;
    for (int i = first; i < first + count; ++i)
    {
        float x = g.bend.current + fine;
        if (vibrato)
        {
            float v = g.vibratoDepth.current * vibratoWave(g.phase);
            // The downward half is cut to a tenth, so the vibrato mostly raises the pitch.
            if (v < 0.0f)
                v *= 0.1f;
            x += v;
        }
        out[i] = shapeOffset(x);
        g.bend.step();
        g.vibratoDepth.step();
        if (vibrato)
        {
            g.phase += phaseIncrement;
            // One subtraction is enough since the increment is far below 1: 5 Hz at 48 kHz adds
            // about 0.0001.
            if (g.phase >= 1.0f)
                g.phase -= 1.0f;
        }
    }
}

void FrelkMidiToCvModule::process(int numFrames)
{
    const MidiEventList *input = midiInput(1);
    if (numFrames <= 0)
        return;
    for (GuitarString &g : strings)
        for (int k = 0; k < kindCount; ++k)
        {
            g.written[k] = 0;
            g.changed[k] = false;
        }
    const MidiEventList *events = input;
    if (input != nullptr && afterTouchMode.getMidiValue() == 1)
    {
        const int k = afterTouchThreshold.getMidiValue();
        pressureTrigger.run(*input, numFrames, k >= 1 ? 16 * k : 1, triggered);
        events = &triggered;
    }
    for (int64_t i = 0; events != nullptr && i < events->size(); ++i)
    {
        const t_midi_event &e = events->eventAt(i);
        if (e.time < (uint32_t)numFrames)
            dispatch(e);
    }
    finishBlock(numFrames);
    previousBlockLength = numFrames;
    triggered.clear();
}

void FrelkMidiToCvModule::dispatch(const t_midi_event &e)
{
    const int channel = midi_event_channel(&e);
    if (channel >= 0 && channel < stringCount)
        stringEvent(channel, e);
    else if (channel == 6)
        controlEvent(e);
    else if (channel == 7)
        keyswitchEvent(e);
}

void FrelkMidiToCvModule::noteOff(int s, int t)
{
    GuitarString &g = strings[s];
    write(s, leftHandMuteKind, t);
    g.released = true;
    wake(s);
}

void FrelkMidiToCvModule::stringEvent(int s, const t_midi_event &e)
{
    GuitarString &g = strings[s];
    const int t = (int)e.time;
    if (isNoteOn(e))
    {
        write(s, fretPitchKind, t);
        write(s, velocityKind, t);
        write(s, leftHandMuteKind, t);
        g.note = e.data1;
        g.velocity = e.data2;
        g.released = false;
        wake(s);
    }
    else if (isNoteOff(e))
    {
        // A late note off for an earlier note is ignored: after on 60, on 62, off 60 the string
        // still holds 62.
        if (e.data1 == g.note && !g.released)
            noteOff(s, t);
    }
    else if (endsAllNotes(e))
    {
        // Arriving on any one string's channel, it releases all six.
        for (int other = 0; other < stringCount; ++other)
            if (!strings[other].released)
                noteOff(other, t);
    }
}

void FrelkMidiToCvModule::leftHandTrigger(int s, int value, int t)
{
    GuitarString &g = strings[s];
    write(s, leftHandTrigKind, t);
    if (value != 0)
        g.leftPending = true;
    write(s, velocityKind, t);
    g.velocity = (uint8_t)value;
    wake(s);
}

void FrelkMidiToCvModule::controlEvent(const t_midi_event &e)
{
    const int t = (int)e.time;
    const int type = e.status & 0xF0;
    const int cc = e.data1, value = e.data2;
    if (type == 0xE0 || type == 0xD0 || (type == 0xB0 && cc == 1))
    {
        // All strings are filled before a value moves, since the wheel, mod wheel and pressure are
        // shared.
        for (int s = 0; s < stringCount; ++s)
            write(s, pitchModulationKind, t);
        if (type == 0xE0)
            wheelMoved(e, t);
        else if (type == 0xB0)
        {
            modWheel = (float)value / 127.0f;
            for (GuitarString &g : strings)
                g.vibratoDepth.rampTo(vibratoDepthTarget());
        }
        else
        {
            pressure = (float)e.data1 / 127.0f;
            for (int s = 0; s < stringCount; ++s)
                strings[s].bend.rampTo(bendTarget(s));
        }
        return;
    }
    if (type != 0xB0)
        return;
    if (cc == 36)
    {
        // Repeated values are skipped, and palmMute changes after the loop because write() reads
        // it for every string.
        if (palmMute != (value != 0))
            for (int s = 0; s < stringCount; ++s)
            {
                write(s, palmMuteKind, t);
                wake(s);
            }
        palmMute = value != 0;
    }
    else if (cc >= 37 && cc <= 43)
    {
        const bool mute = value != 0;
        for (int s = 0; s < stringCount; ++s)
            if ((cc == 37 || s == cc - 38) && strings[s].leftHandMute != mute)
            {
                write(s, leftHandMuteKind, t);
                wake(s);
                strings[s].leftHandMute = mute;
            }
    }
    else if (cc >= 30 && cc <= 35)
    {
        const int s = cc - 30;
        // The controller value is the velocity. Unlike the left-hand trigger, a value of 0 still
        // fires an impulse.
        write(s, rightHandTrigKind, t);
        strings[s].rightPending = true;
        write(s, velocityKind, t);
        strings[s].velocity = (uint8_t)value;
        wake(s);
    }
    else if (cc >= 44 && cc <= 49)
        leftHandTrigger(cc - 44, value, t);
    else if (cc == 53)
    {
        const int next = value < 5 ? value : 5;
        if (next == selected)
            return;
        write(selected, pitchModulationKind, t);
        write(next, pitchModulationKind, t);
        const int old = selected;
        // Set before the targets are worked out, because bendTarget() compares its string with it:
        // the old string relaxes and the new one takes over the bend and pressure.
        selected = next;
        strings[old].bend.rampTo(bendTarget(old));
        strings[next].bend.rampTo(bendTarget(next));
    }
}

void FrelkMidiToCvModule::wheelMoved(const t_midi_event &e, int t)
{
    const int raw = e.data1 + 128 * e.data2 - 8192;
    // The 14-bit wheel gives raw values from -8192 to 8191. As 67108864 is 8192 squared, 8191
    // comes out at almost exactly 1, so both ends reach the full range.
    wheel = raw < 0 ? (float)raw / 8192.0f : (float)raw * 8193.0f / 67108864.0f;
    const float slide = slideOffset();
    for (int s = 0; s < stringCount; ++s)
    {
        GuitarString &g = strings[s];
        g.bend.rampTo(bendTarget(s));
        if (slide == g.slide)
            continue;
        write(s, fretPitchKind, t);
        write(s, leftHandTrigKind, t);
        write(s, velocityKind, t);
        g.slide = slide;
        // A slide below the open string fires nothing: note 41 on string 5 with a slide of -2
        // would be 39, under its open 40.
        if (!g.released && g.note + (int)slide >= openNotes[s])
        {
            // A slide re-articulates the string softly.
            g.leftPending = true;
            g.velocity = 8;
            wake(s);
        }
    }
}

void FrelkMidiToCvModule::keyswitchEvent(const t_midi_event &e)
{
    const int changed = trackChannel8Notes(keyswitches, e);
    if (changed < 15 || changed > 23)
        return;
    for (int s = 0; s < stringCount; ++s)
    {
        write(s, fretPitchKind, (int)e.time);
        write(s, pitchModulationKind, (int)e.time);
    }
    applyKeyswitchState();
}

void FrelkMidiToCvModule::applyKeyswitchState()
{
    phaseIncrement = effectiveVibratoSpeed() / (float)sampleRate;
    const float slide = slideOffset();
    for (int s = 0; s < stringCount; ++s)
    {
        strings[s].vibratoDepth.rampTo(vibratoDepthTarget());
        strings[s].bend.rampTo(bendTarget(s));
        // Unlike in wheelMoved(), a slide that changes here moves the pitch without a new impulse
        // or velocity.
        strings[s].slide = slide;
    }
}

void FrelkMidiToCvModule::finishBlock(int n)
{
    // Outputs that did not change keep the samples of earlier blocks, and a longer block has a
    // tail the previous one did not cover.
    const bool longer = n > previousBlockLength;
    for (int s = 0; s < stringCount; ++s)
    {
        GuitarString &g = strings[s];
        for (int k : finishOrder)
        {
            bool moving = false;
            // A change also needs the following block written. If the velocity changes at sample
            // 100, the next block would otherwise start with 100 samples of the old value still in
            // the buffer.
            bool due = g.changed[k] || g.changedLast[k] || longer;
            if (k == pitchModulationKind)
            {
                // Taken before write() advances the ramp, so the block after its end is written
                // once more with the settled value.
                moving = g.bend.current != g.bend.target;
                due =
                    due || moving || g.vibratoDepth.current > 0.0f || g.vibratoDepth.target > 0.0f;
            }
            if (due)
            {
                // Not flagged as a change, or the output would be written in every block from then
                // on.
                write(s, k, n, false);
                if (k == fretPitchKind || k == leftHandMuteKind)
                    updateFretDiagram();
            }
            g.changedLast[k] = g.changed[k] || moving;
        }
    }
}

void FrelkMidiToCvModule::updateFretDiagram()
{
    // 1000 means no string is held at a fret. An open string that is held makes the base 0.
    int base = 1000;
    for (int s = 0; s < stringCount; ++s)
    {
        const int fret = strings[s].note - openNotes[s];
        if (!strings[s].released && fret >= 0 && fret < base)
            base = fret;
    }
    for (int s = 0; s < stringCount; ++s)
    {
        int cell = 5;
        if (!strings[s].released)
        {
            const int r = strings[s].note - openNotes[s] - base;
            // With a base fret the cells run from 1 to 4, starting at that fret: base 3 and fret 5
            // give 3. With base 0 the cell is the fret itself, up to 4. 5 marks a string not held
            // or below its open note, 6 a fret too high for the diagram.
            if (base != 0 && r >= 0)
                cell = r <= 3 ? r + 1 : 6;
            else
                cell = r < 0 ? 5 : (r <= 4 ? r : 6);
        }
        diagram[s].updateMidiValue(cell);
        notifyParameter(&diagram[s]);
    }
    diagram[stringCount].updateMidiValue(base >= 1 && base <= 24 ? base : 25);
    notifyParameter(&diagram[stringCount]);
}
