/*
 * Follows the held and sounding notes of the MIDI bus and writes a gate and two detuned pitches
 * for each frame. process hands events to handle at their own frame; noteOn and noteOff keep the
 * flags, the counts and the chosen note in step, and the damper lets sounding outlast keyDown. The
 * bend is kept as a bare position, which bendTarget scales by the chosen range and bendRamp
 * smooths. Pitches are in octaves throughout.
 */
#include "modules/control/MirdelModulationHub.h"

#include <string.h>
#include <string>
#include <vector>

namespace
{
// "0 semitones", "1 semitone", "2 semitones" ... "23 semitones", "2 octaves".
std::vector<std::string> bendRangeChoices()
{
    std::vector<std::string> choices{"0 semitones", "1 semitone"};
    for (int k = 2; k <= 23; ++k)
        choices.push_back(std::to_string(k) + " semitones");
    // This entry has index 24, so the index still equals the number of semitones, as bendTarget
    // needs.
    choices.push_back("2 octaves");
    return choices;
}

// One octave per 12 notes: note 72 gives 1 and note 0 gives -5.
float pitchOf(int note)
{
    return (float)(note - 60) / 12.0f;
}
} // namespace

void MirdelModulationHub::setup(std::istream &)
{
    // A whole number of samples: 44100 / 1000 gives 44.
    const int millisecond = sampleRate / 1000;
    gateSource.init(gateSourceId, 0, "gate_source", "Always On", "MIDI Gate");
    tuneSource.init(tuneSourceId, 0, "tune_source", "Param", "MIDI Gate");
    pitchBendRange.initFromVector(pitchBendRangeId, 1, "pitch_bend_range", bendRangeChoices());
    fixedPitch.init(fixedPitchId, -4.0f, 4.0f, 0.0f, millisecond, "fixed_pitch", 22);
    transpose.init(transposeId, -48.0f, 48.0f, 0.0f, "transpose", 22);
    fineTranspose.init(fineTransposeId, -0.5f, 0.5f, 0.0f, millisecond, "fine_transpose", 22);
    detune.init(detuneId, -0.083333336f, 0.083333336f, 0.0f, millisecond, "detune", 22);
    for (Parameter *p :
         {(Parameter *)&gateSource, (Parameter *)&tuneSource, (Parameter *)&pitchBendRange,
          (Parameter *)&fixedPitch, (Parameter *)&transpose, (Parameter *)&fineTranspose,
          (Parameter *)&detune})
        addParameter(p, 0);
    highestNote = 0;
    highestPitch = pitchOf(0);
    damper = false;
    keyDownCount = soundingCount = 0;
    bendPosition = 0.0f;
    bendRamp = t_smooth_var{0.0f, 0.0f, 0.0f, 0, millisecond};
    memset(keyDown, 0, sizeof keyDown);
    memset(sounding, 0, sizeof sounding);
}

float MirdelModulationHub::bendTarget() const
{
    // In octaves: position 0.5 with a range of 2 semitones gives 0.5 * 2 / 12 = 0.083.
    return bendPosition * (1.0f / 12.0f) * pitchBendRange.getValue();
}

void MirdelModulationHub::parameterChanged(int id, intptr_t how)
{
    if (id != pitchBendRangeId)
        return;
    // A message glides to the new range. Other changes apply at once, and clearing remaining stops
    // a ramp that was under way.
    if (how == PARAMETER_SET_BY_MESSAGE)
        bendRamp.rampTo(bendTarget());
    else
    {
        bendRamp.current = bendRamp.target = bendTarget();
        bendRamp.remaining = 0;
    }
}

void MirdelModulationHub::noteOn(int k)
{
    // A repeat on a held key is ignored, so keyDownCount keeps matching the flags.
    if (keyDown[k])
        return;
    keyDown[k] = sounding[k] = true;
    ++keyDownCount;
    // The first note to sound is taken whatever its number, since highestNote may still hold a
    // higher note that ended before it.
    if (soundingCount++ == 0 || k > highestNote)
    {
        highestNote = k;
        highestPitch = pitchOf(k);
    }
}

void MirdelModulationHub::noteOff(int k)
{
    if (!keyDown[k])
        return;
    keyDown[k] = false;
    if (keyDownCount > 0)
        --keyDownCount;
    if (!damper)
    {
        sounding[k] = false;
        if (soundingCount > 0)
            --soundingCount;
    }
    // When the last note ends its pitch is kept, so the pitch outputs do not jump as the gate
    // falls.
    if (k != highestNote || soundingCount <= 0)
        return;
    // Under the damper the released note still sounds, so it stays the highest.
    for (int note = k; note >= 0; --note)
        if (sounding[note])
        {
            highestNote = note;
            highestPitch = pitchOf(note);
            return;
        }
    highestNote = 0;
    highestPitch = pitchOf(0);
}

void MirdelModulationHub::handle(const t_midi_event &e)
{
    if (midi_is_note_on(e) || midi_is_note_off(e))
    {
        if (!midi_note_in_range(e))
            return;
        if (midi_is_note_on(e))
            noteOn(e.data1);
        else
            noteOff(e.data1);
    }
    else if (midi_is_controller(e, 64))
    {
        damper = e.data2 >= 64;
        if (!damper)
        {
            // Sounding falls back to the held keys. Taking over keyDownCount also drops the extra
            // counts of notes struck again under the damper, which noteOn counts a second time.
            memcpy(sounding, keyDown, sizeof sounding);
            soundingCount = keyDownCount;
        }
    }
    else if (midi_is_controller(e, 123))
    {
        memset(keyDown, 0, sizeof keyDown);
        keyDownCount = 0;
        // Under the damper the released notes sound on until the pedal rises.
        if (!damper)
        {
            memset(sounding, 0, sizeof sounding);
            soundingCount = 0;
        }
    }
    else if (midi_is_controller(e, 120))
    {
        damper = false;
        memset(keyDown, 0, sizeof keyDown);
        memset(sounding, 0, sizeof sounding);
        keyDownCount = soundingCount = 0;
    }
    else if (midi_is_pitch_bend(e))
    {
        // The position is stored apart from the ramp so that a new bend range can rescale a bend
        // that is being held.
        bendPosition = midi_bend_position(e);
        bendRamp.rampTo(bendTarget());
    }
}

void MirdelModulationHub::process(int numFrames)
{
    const MidiEventList &midi = takeEvents(numFrames);
    const float *in1 = inputBuffer(1);
    const float *in2 = inputBuffer(2);
    float *gate = outputBuffer(1);
    float *upper = outputBuffer(2);
    float *lower = outputBuffer(3);
    if (in1 == nullptr || in2 == nullptr || gate == nullptr || upper == nullptr || lower == nullptr)
        return;
    // Whole semitones as octaves: 7 gives 0.583.
    const float semitones = (float)(int)transpose.getValue() / 12.0f;
    const bool fromMidi = tuneSource.getValue() != 0.0f;
    const bool alwaysOn = gateSource.getValue() == 0.0f;
    int64_t next = 0;
    for (int j = 0; j < numFrames; ++j)
    {
        // Events due by frame j are handled before its samples are computed, so the gate and pitch
        // change on the event's own frame.
        for (; next < midi.size() && (int64_t)midi.eventAt(next).time <= j; ++next)
            handle(midi.eventAt(next));
        const float d = detune.value.getValue();
        // The fixed pitch takes neither bend nor transposition; the detune below applies to both
        // sources.
        const float p = fromMidi ? highestPitch + bendRamp.current + semitones +
                                       fineTranspose.value.getValue() / 12.0f
                                 : fixedPitch.value.getValue();
        upper[j] = in1[j] + d + p;
        lower[j] = in2[j] - d + p;
        gate[j] = alwaysOn || soundingCount > 0 ? 1.0f : 0.0f;
        // The ramps advance on each frame whichever source is chosen, so they are up to date when
        // the source changes.
        bendRamp.step();
        stepSmoothers();
    }
}
