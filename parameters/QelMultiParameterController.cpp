#include "parameters/QelMultiParameterController.h"

#include "parameters/FormatterRegistry.h"

#include <cmath>

namespace
{
// NaN against anything counts as equal: a NaN never becomes a stored value or a change.
bool sameValue(float a, float b)
{
    return !(a < b) && !(a > b);
}
} // namespace

QelMultiParameterController::QelMultiParameterController(MultiParameterStorageVST *parameterStore,
                                                         bool reportsToHost)
    : store(parameterStore),
      reportToHost(reportsToHost)
{
    const int n = store != nullptr ? store->recordCount() : 0;
    cachedNormalized.reserve((size_t)n);
    cachedPlain.reserve((size_t)n);
    cachedVersion.reserve((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        const ParameterInfoReader info = store->record(i);
        const float normalised = store->getNormalizedValue(i);
        cachedNormalized.emplace_back(normalised);
        cachedPlain.emplace_back(info->normalisedToPlain(normalised));
        cachedVersion.emplace_back(info->version);
    }
}

bool QelMultiParameterController::mayReportEdit(int index) const
{
    if (store == nullptr || automationSuppressed() || !reportToHost || index < 0 ||
        index >= store->recordCount())
        return false;
    const ParameterInfoReader info = store->record(index);
    return info && info->canAutomate;
}

void QelMultiParameterController::BeginParameterChange(int index)
{
    if (mayReportEdit(index))
        store->beginEdit(index);
}

void QelMultiParameterController::EndParameterChange(int index)
{
    if (mayReportEdit(index))
        store->endEdit(index);
}

void QelMultiParameterController::writeNormalised(int index, float normalised)
{
    cachedNormalized[(size_t)index].store(normalised);
    if (automationSuppressed() || !reportToHost)
        store->setNormalizedValue(index, normalised);
    else
        store->setNormalizedValueAndAutomate(index, normalised);
}

void QelMultiParameterController::SetParameter(int index, float plainValue)
{
    // A NaN or an infinity would stay in the cache and reach the engine at every read: it is no
    // value.
    if (index < 0 || index >= cacheSize() || !std::isfinite(plainValue))
        return;
    float normalised = 0.0f;
    uint64_t version = 0;
    {
        const ParameterInfoReader info = store->record(index);
        if (info)
        {
            normalised = info->plainToNormalised(plainValue);
            version = info->version;
        }
    }
    cachedPlain[(size_t)index].store(plainValue);
    // The plain value holds for the record it was converted with. A cache left with an older
    // version (records are described after the caches are first taken) would make the next read
    // map the normalised value back instead: a value an ulp or so off, which a saved state then
    // keeps, and which drifts again at every save and restore.
    cachedVersion[(size_t)index].store(version);
    // The cache may be older than the store (the host writes the store directly): a value equal
    // to the cache is still written when the store holds another.
    if (sameValue(normalised, cachedNormalized[(size_t)index].load()) &&
        sameValue(normalised, store->getNormalizedValue(index)))
        return;
    writeNormalised(index, normalised);
}

float QelMultiParameterController::refresh(int index)
{
    const size_t i = (size_t)index;
    const ParameterInfoReader info = store->record(index);
    const uint64_t version = info ? info->version : 0;
    const float normalised = store->getNormalizedValue(index);
    if (version == cachedVersion[i].load() && sameValue(normalised, cachedNormalized[i].load()))
        return cachedPlain[i].load();
    const float plain = info ? info->normalisedToPlain(normalised) : 0.0f;
    cachedNormalized[i].store(normalised);
    cachedPlain[i].store(plain);
    cachedVersion[i].store(version);
    if (QelParameterListener *target = getListener())
        target->parameterChanged(index, plain);
    return plain;
}

float QelMultiParameterController::GetParameter(int index)
{
    if (index < 0 || index >= cacheSize())
        return 0.0f;
    return refresh(index);
}

float QelMultiParameterController::GetHostValue(int index) const
{
    return store != nullptr ? store->getNormalizedValue(index) : 0.0f;
}

bool QelMultiParameterController::SetHostValue(int index, float normalised)
{
    if (index < 0 || index >= cacheSize() || !(normalised >= 0.0f && normalised <= 1.0f))
        return false;
    const float plain = refresh(index);
    {
        const ParameterInfoReader info = store->record(index);
        if (!info || info->stepped || !(info->normalisedToPlain(normalised) == plain))
            return false;
    }
    writeNormalised(index, normalised);
    return true;
}

void QelMultiParameterController::SyncParameters()
{
    if (getListener() == nullptr)
        return;
    for (int i = 0; i < cacheSize(); ++i)
        refresh(i);
}

int QelMultiParameterController::MaxNameLength() const
{
    return store != nullptr ? store->getMaxNameLength() : 64;
}

int QelMultiParameterController::MaxValueLength() const
{
    return store != nullptr ? store->getMaxValueLength() : 8;
}

void QelMultiParameterController::SetParameterInfo(int index, const ParameterInfoRequest &info)
{
    if (store == nullptr)
        return;
    store->changeRecord(index,
                        [&info](ParameterInfo &r)
                        {
                            if (info.name == r.name && sameValue(info.minimum, r.displayMinimum) &&
                                sameValue(info.maximum, r.displayMaximum) &&
                                sameValue(info.middle, r.displayMiddle) &&
                                info.stepped == r.stepped && info.canAutomate == r.canAutomate)
                                return false;
                            r.setRange(info.minimum, info.maximum, info.middle);
                            r.displayMinimum = info.minimum;
                            r.displayMaximum = info.maximum;
                            r.displayMiddle = info.middle;
                            r.stepped = info.stepped;
                            r.name = info.name;
                            r.canAutomate = info.canAutomate;
                            r.formatter =
                                findFormatter(info.hasFormatter ? info.formatter.c_str() : nullptr);
                            r.displayScale = info.displayScale;
                            r.choiceNames = info.choiceNames;
                            return true;
                        });
}

void QelMultiParameterController::NotifyParameterInfoChanged()
{
    if (store != nullptr)
        store->updateDisplay();
}
