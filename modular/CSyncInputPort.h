// A sync input port: the tempo, play state and position of the block being rendered (current)
// and the position at its end (next). This base runs free at its own tempo, never host-synced.
#pragma once

#include "modular/TempoInfo.h"

class CSyncInputPort
{
public:
    virtual ~CSyncInputPort() = default;
    virtual bool isHostSynced() { return false; }
    // Tempo-synced modules ask before they switch their sync on.
    virtual bool canSync() { return isHostSynced(); }
    virtual void update(int n, float rate);

    TempoInfo current; // position at the start of the block
    TempoInfo next;    // position at its end
};
