/*
 * Copies each incoming event to one output, to both or to neither, depending on what it is. Bend
 * events follow the two bend switches, controller 64 the two damper switches, and note-ons the
 * split point; everything else goes to both outputs. parameterChanged only marks a reset as
 * pending when a switch goes off, and process sends it at time 0 of the next block, before it
 * reads the input.
 */
#include "modules/control/MidiSplitModule.h"

#include "modular/MidiEventList.h"
#include "modules/control/midi_messages.h"

namespace
{
constexpr float big = 1.7e38f;

// The parameters are read as integers; getMidiValue truncates with saturation, so the open
// ranges of the bend source and direction convert without overflow.
bool on(const DirectParameter &p)
{
    return p.getMidiValue() != 0;
}
} // namespace

void MidiSplitModule::setup(std::istream &)
{
    noteSplit.init(noteSplitId, "note_split", 36.0f, 25.0f, 108.0f);
    noteSplitOn.init(noteSplitOnId, "note_split_on", 0.0f, 0.0f, 1.0f);
    pitchbendA.init(pitchbendAId, "pitchbend_a", 0.0f, 0.0f, 1.0f);
    pitchbendB.init(pitchbendBId, "pitchbend_b", 0.0f, 0.0f, 1.0f);
    damperA.init(damperAId, "damper_a", 0.0f, 0.0f, 1.0f);
    damperB.init(damperBId, "damper_b", 0.0f, 0.0f, 1.0f);
    layerAOn.init(layerAOnId, "layer_a_on", 1.0f, 0.0f, 1.0f);
    layerBOn.init(layerBOnId, "layer_b_on", 1.0f, 0.0f, 1.0f);
    bendSource.init(bendSourceId, "pitch_bend_midi_input", 1.0f, -big, big);
    bendDirection.init(bendDirectionId, "pitch_bend_midi_input_direction", 0.0f, -big, big);
    for (DirectParameter *p : {&noteSplit, &noteSplitOn, &pitchbendA, &pitchbendB, &damperA,
                               &damperB, &layerAOn, &layerBOn, &bendSource, &bendDirection})
        addParameter(p, 0);
    setAllPortsEventPorts();
}

void MidiSplitModule::parameterChanged(int id, intptr_t)
{
    switch (id)
    {
        // The flag is rewritten on each change, so switching back on before the next block cancels
        // the reset. The other three cases work alike.
        case pitchbendAId:
            bendReset[0] = !on(pitchbendA);
            break;
        case pitchbendBId:
            bendReset[1] = !on(pitchbendB);
            break;
        case damperAId:
            damperReset[0] = !on(damperA);
            break;
        case damperBId:
            damperReset[1] = !on(damperB);
            break;
        default:
            break;
    }
}

void MidiSplitModule::resetSmoothing()
{
    bendReset[0] = bendReset[1] = false;
    damperReset[0] = damperReset[1] = false;
}

bool MidiSplitModule::isBendSource(const t_midi_event &e, int source) const
{
    const int kind = e.status & 0xF0;
    if (source == 1)
        return kind == 0xE0;
    if (source == 2)
        return kind == 0xD0;
    // Sources 3 to 122 stand for controllers 0 to 119: source 4 matches controller 1. Values
    // outside 1 to 122 match no event.
    return source >= 3 && source <= 122 && kind == 0xB0 && e.data1 == source - 3;
}

// The bend source's rest value on channel 1: 64 for a bipolar source (direction 2), else 0.
void MidiSplitModule::sendBendRest(MidiEventList &out, int source, int direction) const
{
    const uint8_t rest = direction == 2 ? 64 : 0;
    // Pitch bend rests at its centre whatever the direction: 0x40 in the upper seven bits is 64 *
    // 128 = 8192.
    if (source == 1)
        out.add(0, 0xE0, 0x00, 0x40);
    else if (source == 2)
        out.add(0, 0xD0, rest, 0);
    else if (source >= 3 && source <= 122)
        out.add(0, 0xB0, (uint8_t)(source - 3), rest);
}

void MidiSplitModule::process(int numFrames)
{
    MidiEventList *out[2] = {midiOutput(1), midiOutput(2)};
    // Pending resets are cleared only beyond this point, so they wait while an output is missing.
    if (out[0] == nullptr || out[1] == nullptr)
        return;
    const int source = bendSource.getMidiValue();
    const int direction = bendDirection.getMidiValue();
    for (int k = 0; k < 2; ++k)
        if (bendReset[k])
        {
            sendBendRest(*out[k], source, direction);
            bendReset[k] = false;
        }
    for (int k = 0; k < 2; ++k)
        if (damperReset[k])
        {
            out[k]->add(0, 0xB0, 64, 0);
            damperReset[k] = false;
        }
    // With either layer off there is no split, and note-ons go to both outputs.
    const bool splitting = on(noteSplitOn) && on(layerAOn) && on(layerBOn);
    const int split = noteSplit.getMidiValue();
    const MidiEventList *in = midiInput(1);
    for (int64_t i = 0; in != nullptr && i < in->size(); ++i)
    {
        const t_midi_event &e = in->eventAt(i);
        if ((int64_t)e.time >= numFrames)
            break;
        bool toA = true, toB = true;
        // The bend source is tested first: with source 67, controller 64 obeys the bend switches,
        // not the damper ones.
        if (isBendSource(e, source))
        {
            toA = on(pitchbendA);
            toB = on(pitchbendB);
        }
        else if (midi_is_controller(e, 64))
        {
            toA = on(damperA);
            toB = on(damperB);
        }
        else if (splitting && midi_is_note_on(e))
        {
            // With a split of 36, note 35 goes to output 1 and note 36 to output 2. Note-offs are
            // not split, so a held note still ends after the split point has moved.
            toA = e.data1 < split;
            toB = !toA;
        }
        if (toA)
            out[0]->insert(e);
        if (toB)
            out[1]->insert(e);
    }
}
