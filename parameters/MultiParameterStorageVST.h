// The host-parameter store of the plug-in: the records, the normalised value of every host
// parameter (a 32-bit float read and written whole by any thread) and the host's limits on name
// and value texts. Host reports go through the plug-in's HostParameterLink.
#pragma once

#include "parameters/HostParameterLink.h"
#include "parameters/MultiParameterStorage.h"

#include <atomic>

class MultiParameterStorageVST : public MultiParameterStorage
{
public:
    // Asks the host's vendor string through the link (which may be null) for the name limit.
    explicit MultiParameterStorageVST(HostParameterLink *plugin);

    void setParameterCount(int newCount) override;
    float getNormalizedValue(int index) const override;
    void setNormalizedValue(int index, float value) override;
    void setNormalizedValueAndAutomate(int index, float value) override;
    bool beginEdit(int index) override;
    bool endEdit(int index) override;
    void updateDisplay() override;

    // From here on nothing is reported to the plug-in (it is going away while the store stays).
    void detachHostLink() { plugin.store(nullptr); }

    int getMaxNameLength() const { return maxNameLength; }
    int getMaxValueLength() const { return maxValueLength; }

    // The host's name request: at most getMaxNameLength() characters and the terminator; empty
    // for an index out of range.
    void parameterName(int index, char *text) const;
    // The host's value-text request: at most getMaxValueLength() bytes with the terminator;
    // "N/A" for an index out of range.
    void parameterDisplay(int index, char *text) const;

private:
    int maxNameLength = 64;
    int maxValueLength = 8;
    std::atomic<HostParameterLink *> plugin{nullptr};
    int valueCount = 0;
    std::unique_ptr<std::atomic<float>[]> values;
};
