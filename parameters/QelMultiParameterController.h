// The multi-parameter controller: converts between plain values and the store's normalised
// values with each record's rules, caches the last normalised value, plain value and record
// version of every parameter, tells its listener about changes it notices, and (when it reports)
// sends edits to the host. Copyable: a copy shares store and listener, not the caches.
#pragma once

#include "parameters/MultiParameterStorageVST.h"
#include "parameters/ParameterInfoRequest.h"
#include "parameters/QelParameterControllerInterface.h"
#include "parameters/RelaxedAtomic.h"

#include <stdint.h>
#include <vector>

class QelMultiParameterController : public QelParameterControllerInterface
{
public:
    QelMultiParameterController(MultiParameterStorageVST *parameterStore, bool reportsToHost);

    void BeginParameterChange(int index) override;
    void EndParameterChange(int index) override;
    void SetParameter(int index, float plainValue) override;
    float GetParameter(int index) override;
    void SyncParameters() override;

    // The value the host reads for index (0..1).
    float GetHostValue(int index) const;
    // Gives the host exactly normalised for index while the plain value stays: a plain value and
    // the host value it came from are not always one another's image, so a saved state keeps
    // both. Taken only when normalised maps to exactly the current plain value, and never for a
    // stepped parameter, whose host value stays that of its step. Answers whether it was taken.
    bool SetHostValue(int index, float normalised);

    int MaxNameLength() const;
    int MaxValueLength() const;
    // Describes record index (0-based). Changes nothing when only the formatter, its factor or
    // the choice names differ; the host is not told (NotifyParameterInfoChanged does that).
    void SetParameterInfo(int index, const ParameterInfoRequest &info);
    void NotifyParameterInfoChanged();

    MultiParameterStorageVST *getStore() const { return store; }
    bool getReportToHost() const { return reportToHost; }

private:
    int cacheSize() const { return (int)cachedPlain.size(); }
    bool mayReportEdit(int index) const;
    // Refreshes the caches of index when the store's value or record changed since they were
    // taken, telling the listener; answers the plain value.
    float refresh(int index);
    // Caches the normalised value and writes it to the store, telling the host unless automation
    // is held back or not reported.
    void writeNormalised(int index, float normalised);

    MultiParameterStorageVST *store = nullptr;
    // Written and read whole by the audio thread and script threads, without a lock.
    std::vector<RelaxedAtomic<float>> cachedNormalized;
    std::vector<RelaxedAtomic<float>> cachedPlain;
    std::vector<RelaxedAtomic<uint64_t>> cachedVersion;
    bool reportToHost = false;
};
