// The plain-value face of the host parameters: scripts and the engine read and write them by
// 0-based index in plain units. While the suppress count is above 0 the controller sends the host
// no reports.
#pragma once

#include "parameters/QelParameterListener.h"

#include <atomic>
#include <stdint.h>

class QelParameterControllerInterface
{
public:
    QelParameterControllerInterface() = default;
    // A copy shares the listener and starts from the current suppress count.
    QelParameterControllerInterface(const QelParameterControllerInterface &other);
    QelParameterControllerInterface &operator=(const QelParameterControllerInterface &other);
    virtual ~QelParameterControllerInterface() = default;

    virtual void BeginParameterChange(int index);
    virtual void EndParameterChange(int index);
    virtual void SetParameter(int index, float plainValue) = 0;
    virtual float GetParameter(int index) = 0;
    virtual void SyncParameters();

    QelParameterListener *getListener() const { return listener; }
    void setListener(QelParameterListener *newListener) { listener = newListener; }

    // Atomic, so suppressions on different threads nest.
    void suppressAutomation() { automationSuppressCount.fetch_add(1); }
    void resumeAutomation() { automationSuppressCount.fetch_sub(1); }
    bool automationSuppressed() const { return automationSuppressCount.load() != 0; }

private:
    QelParameterListener *listener = nullptr;
    std::atomic<int32_t> automationSuppressCount{0};
};
