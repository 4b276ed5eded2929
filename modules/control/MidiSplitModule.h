// "midi_split": a keyboard split of one MIDI stream into outputs 1 (below "note_split") and 2,
// with the bend source (pitch bend, channel pressure or a controller) and the damper pedal each
// sent to either side or both. Switching a side's bend or damper off sends that side the
// source's rest value (or damper up) at the next block.
#pragma once

#include "modular/StandardModule.h"
#include "modular/midi_event.h"
#include "parameters/DirectParameter.h"

class MidiSplitModule : public StandardModule
{
public:
    static constexpr const char *typeName = "midi_split";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        noteSplitId = 0,
        noteSplitOnId = 2,
        pitchbendAId = 5,
        pitchbendBId = 6,
        damperAId = 7,
        damperBId = 8,
        layerAOnId = 9,
        layerBOnId = 10,
        bendSourceId = 11,
        bendDirectionId = 12,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

private:
    bool isBendSource(const t_midi_event &e, int source) const;
    void sendBendRest(MidiEventList &out, int source, int direction) const;

    DirectParameter noteSplit;
    DirectParameter noteSplitOn;
    DirectParameter pitchbendA;
    DirectParameter pitchbendB;
    DirectParameter damperA;
    DirectParameter damperB;
    DirectParameter layerAOn;
    DirectParameter layerBOn;
    DirectParameter bendSource;
    DirectParameter bendDirection;
    // Pending resets: bend of outputs 1 and 2, then damper of outputs 1 and 2.
    bool bendReset[2] = {};
    bool damperReset[2] = {};
};
