// The common part of the LFOs that follow the host tempo: they take the graph's sync port from
// setup message kind 8 (kept, not owned), see the transport start, and turn a sync length and the
// host tempo into a phase increment.
#pragma once

#include "modular/StandardModule.h"

class CSyncInputPort;
class LfoWaveform;

class HostSyncedLfo : public StandardModule
{
public:
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

protected:
    bool hasTransport() const { return transport != nullptr; }
    // Once per block with a transport: true when it has just started playing.
    bool transportStarted();
    // The increment of one cycle of sync length `index` at the host tempo.
    float syncedIncrement(int index) const;
    // The waveform of a waveform choice; answers the phase speed factor it plays at.
    static float chooseWaveform(LfoWaveform &waveform, int choice);

private:
    CSyncInputPort *transport = nullptr; // the graph's
    bool wasPlaying = false;
};
