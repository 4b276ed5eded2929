// VST 2 MIDI events made from what a VST 3 host sends while processing: note events, and the
// values of the program-change and MIDI parameters. Host numbers outside their ranges (values
// beyond 0..1 or not finite, channels beyond 0..15, pitches beyond 0..127) are held to the nearest
// valid one before conversion, so every event is well-formed MIDI.
#pragma once

#include "platform/vst2/vst2_interface.h"

#include <pluginterfaces/vst/ivstevents.h>

constexpr Steinberg::int32 midiChannelCount = 16;
constexpr Steinberg::int32 parametersPerMidiChannel = 130; // 128 controllers, aftertouch, bend

// A value of 0..1 as 0..steps-1: value x steps truncated, at most steps - 1; NaN reads as 0.
int scaledUnitValue(double value, int steps);

// Writes a note on or off; false for every other event type (out is then left as it was).
bool midiFromNoteEvent(const Steinberg::Vst::Event &event, VstMidiEvent &out);
// Writes a program change on the first channel.
void midiFromProgramChange(Steinberg::int32 offset, double value, VstMidiEvent &out);
// Writes the event of MIDI parameter r (counted from the first after the effect's own):
// controller, channel aftertouch or pitch bend of channel r / 130; false for channel 16 or more.
bool midiFromMidiParameter(Steinberg::int32 r, Steinberg::int32 offset, double value,
                           VstMidiEvent &out);
