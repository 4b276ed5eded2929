#include "parameters/MultiParameterStorage.h"

ParameterInfoReader::ParameterInfoReader(const MultiParameterStorage &store, int index)
    : owner(store)
{
    // Counted before the load: a writer that sees no reader after its swap knows that every
    // later reader loads the new record.
    owner.readers.fetch_add(1);
    if (index >= 0 && index < owner.slotCount)
        info = owner.records[index].load();
}

ParameterInfoReader::~ParameterInfoReader()
{
    owner.readers.fetch_sub(1);
}

MultiParameterStorage::~MultiParameterStorage()
{
    for (int i = 0; i < slotCount; ++i)
        delete records[i].load();
    for (const ParameterInfo *info : retired)
        delete info;
}

void MultiParameterStorage::setParameterCount(int newCount)
{
    std::lock_guard<std::mutex> guard(writerLock);
    if (newCount < 0)
        newCount = 0;
    std::unique_ptr<std::atomic<const ParameterInfo *>[]> resized(
        new std::atomic<const ParameterInfo *>[(size_t)newCount]);
    for (int i = 0; i < newCount; ++i)
        resized[i].store(i < slotCount ? records[i].load() : new ParameterInfo());
    for (int i = newCount; i < slotCount; ++i)
        delete records[i].load();
    records = std::move(resized);
    slotCount = newCount;
}

bool MultiParameterStorage::changeRecord(int index,
                                         const std::function<bool(ParameterInfo &)> &change)
{
    std::lock_guard<std::mutex> guard(writerLock);
    if (index < 0 || index >= slotCount)
        return false;
    const ParameterInfo *current = records[index].load();
    std::unique_ptr<ParameterInfo> next(new ParameterInfo(*current));
    if (!change(*next))
        return false;
    next->version = current->version + 1;
    retired.reserve(retired.size() + 1); // nothing may throw once the new record is published
    retired.push_back(records[index].exchange(next.release()));
    freeRetiredWhenUnread();
    return true;
}

void MultiParameterStorage::freeRetiredWhenUnread()
{
    if (readers.load() != 0)
        return; // someone may still hold a retired record: free them at a later change
    for (const ParameterInfo *info : retired)
        delete info;
    retired.clear();
}
