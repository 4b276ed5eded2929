/*
 * Turns host events and normalized parameter values into VST 2 MIDI records that the caller
 * supplies. Each conversion first clears the record, then sets the status byte and data bytes,
 * with numbers passing through the clamping helpers. An input with no MIDI counterpart gives false
 * before the record is touched.
 */
#include "wrappers/vst3/midi_from_vst3.h"

#include <limits.h>
#include <string.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int isRealtime = 1; // kVstMidiEventIsRealtime
constexpr int noteOffVelocityOfNoteOn = 64;
constexpr int32 aftertouchController = 128;
constexpr int32 pitchBendController = 129;

unsigned char channelByte(int32 channel)
{
    return static_cast<unsigned char>(channel < 0 ? 0 : channel > 15 ? 15 : channel);
}

unsigned char dataByte(int32 value)
{
    return static_cast<unsigned char>(value < 0 ? 0 : value > 127 ? 127 : value);
}

// The VST 2 field is a short, so a note of 40000 samples is recorded as 32767 instead of wrapping
// to a negative length.
short shortLength(int32 length)
{
    return static_cast<short>(length < 0 ? 0 : length > SHRT_MAX ? SHRT_MAX : length);
}

// Everything but the type and size, which the event record keeps from its construction.
void clear(VstMidiEvent &out, int32 offset)
{
    out.deltaFrames = offset;
    out.flags = 0;
    out.noteLength = 0;
    out.noteOffset = 0;
    memset(out.midiData, 0, sizeof out.midiData);
    out.detune = 0;
    out.noteOffVelocity = 0;
    out.reserved1 = 0;
    out.reserved2 = 0;
}
} // namespace

int scaledUnitValue(double value, int steps)
{
    // Written as a negated comparison because every comparison with NaN is false; NaN has to be
    // caught before the cast to int, which is undefined for it.
    if (!(value > 0.0)) // NaN too
        return 0;
    // With 128 steps, 0.5 gives 64 and 0.999 gives 127 (127.87 truncated); 1.0 would give 128, one
    // too many for a data byte, and is held to 127.
    if (value >= 1.0)
        return steps - 1;
    const int scaled = static_cast<int>(value * steps);
    return scaled < steps ? scaled : steps - 1;
}

bool midiFromNoteEvent(const Event &event, VstMidiEvent &out)
{
    if (event.type == Event::kNoteOnEvent)
    {
        // Cleared inside each branch, not before the test, so that an unsupported event leaves the
        // record alone.
        clear(out, event.sampleOffset);
        out.midiData[0] = static_cast<unsigned char>(0x90 + channelByte(event.noteOn.channel));
        out.midiData[1] = dataByte(event.noteOn.pitch);
        out.midiData[2] = static_cast<unsigned char>(scaledUnitValue(event.noteOn.velocity, 128));
        out.noteLength = shortLength(event.noteOn.length);
        out.noteOffVelocity = noteOffVelocityOfNoteOn;
    }
    else if (event.type == Event::kNoteOffEvent)
    {
        clear(out, event.sampleOffset);
        out.midiData[0] = static_cast<unsigned char>(0x80 + channelByte(event.noteOff.channel));
        // The third byte stays 0 from clear: the host's release velocity is not passed on.
        out.midiData[1] = dataByte(event.noteOff.pitch);
    }
    else
        return false;
    // Has to follow clear, which resets the flags.
    out.flags = (event.flags & Event::kIsLive) != 0 ? isRealtime : 0;
    return true;
}

void midiFromProgramChange(int32 offset, double value, VstMidiEvent &out)
{
    clear(out, offset);
    out.midiData[0] = 0xc0;
    out.midiData[1] = static_cast<unsigned char>(scaledUnitValue(value, 128));
}

bool midiFromMidiParameter(int32 r, int32 offset, double value, VstMidiEvent &out)
{
    // Division truncates toward zero, so a small negative r would otherwise land on channel 0.
    if (r < 0)
        return false;
    // For r = 269 the channel is 2 and k is 9, giving controller 9 with status 0xb2; for r = 259
    // they are 1 and 129, a pitch bend with status 0xe1.
    const int32 channel = r / parametersPerMidiChannel;
    const int32 k = r % parametersPerMidiChannel;
    if (channel >= midiChannelCount)
        return false;
    clear(out, offset);
    if (k < aftertouchController)
    {
        out.midiData[0] = static_cast<unsigned char>(0xb0 + channel);
        out.midiData[1] = static_cast<unsigned char>(k);
        out.midiData[2] = static_cast<unsigned char>(scaledUnitValue(value, 128));
    }
    else if (k == aftertouchController)
    {
        out.midiData[0] = static_cast<unsigned char>(0xd0 + channel);
        out.midiData[1] = static_cast<unsigned char>(scaledUnitValue(value, 128));
    }
    else
    {
        // Guarantees that 129 is the only k left for this branch.
        static_assert(pitchBendController == parametersPerMidiChannel - 1);
        // Fourteen bits, low seven first: 0.5 gives 8192, sent as 0 and 64, the centre position.
        const int v = scaledUnitValue(value, 16384);
        out.midiData[0] = static_cast<unsigned char>(0xe0 + channel);
        out.midiData[1] = static_cast<unsigned char>(v & 0x7f);
        out.midiData[2] = static_cast<unsigned char>(v >> 7);
    }
    return true;
}
