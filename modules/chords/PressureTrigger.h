// The pressure trigger of "frelk_midi_to_cv" in its "Trigger" aftertouch mode: a rise of the
// channel-7 pressure through the threshold starts an envelope (up to 1 in 0.1 s, back to 0 in
// 0.3 s), and the envelope, ticked once per control period of one millisecond, stands in for the
// played pressure as channel-7 pressure events of its own.
#pragma once

#include "modules/dsp/SegmentEnvelope.h"

class MidiEventList;

class PressureTrigger
{
public:
    void setup(int sampleRate);
    // Copies the input's events below n into out, channel-7 pressure replaced by the envelope's
    // pressure events at each trigger and each control tick; threshold is the raw pressure 1..127
    // that starts the envelope.
    void run(const MidiEventList &input, int n, int threshold, MidiEventList &out);
    void forgetPressure() { lastRawPressure = 0; }

    int controlPeriod() const { return period; }
    const SegmentEnvelope &getEnvelope() const { return envelope; }

private:
    void tickUntil(int time, MidiEventList &out);
    void trigger(int time, MidiEventList &out);

    SegmentEnvelope envelope;
    int period = 44;  // samples per control tick, at least 1
    int nextTick = 0; // sample of the next tick, counted from the block's start
    int lastRawPressure = 0;
    bool triggeredSinceTick = false;
};
