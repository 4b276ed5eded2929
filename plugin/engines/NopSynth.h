// The engine that makes silence: every chunk clears the output channels, every request answers 0.
#pragma once

#include "plugin/QelDSPInterface.h"

class NopSynth : public QelDSPInterface
{
public:
    int process(MidiEventList *midiIn, MidiEventList *midiOut, float **inputs, float **outputs,
                int frames, int inputCount, int outputCount, HostTimeInfo *time) override;
    int dispatch(int, void *, uint64_t *) override { return 0; }
};
