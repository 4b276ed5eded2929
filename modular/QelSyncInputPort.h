// The engine's sync input port: follows the host's time record, which the engine points it at
// before every chunk; while the host is stopped it keeps counting from where it was.
#pragma once

#include "modular/CSyncInputPort.h"

class QelSyncInputPort : public CSyncInputPort
{
public:
    bool isHostSynced() override { return true; }
    void update(int n, float rate) override;
    void setTimeRecord(const HostTimeInfo *record) { timeRecord = record; }

private:
    const HostTimeInfo *timeRecord = nullptr; // not owned
};
