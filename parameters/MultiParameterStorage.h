// The flat list of host parameters of one plug-in instance: one ParameterInfo record per index,
// plus the value and host operations a concrete store provides.
//
// Records are read without a lock by the audio thread and the host's threads while scripts change
// them, so a record is never changed in place: a change builds a new record and swaps it in
// atomically. A retired record is freed once no reader is inside any record.
#pragma once

#include "parameters/ParameterInfo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class MultiParameterStorage;

// Scoped read access to one record; empty when the index is out of range.
class ParameterInfoReader
{
public:
    ParameterInfoReader(const MultiParameterStorage &store, int index);
    ~ParameterInfoReader();
    ParameterInfoReader(const ParameterInfoReader &) = delete;
    ParameterInfoReader &operator=(const ParameterInfoReader &) = delete;

    explicit operator bool() const { return info != nullptr; }
    const ParameterInfo &operator*() const { return *info; }
    const ParameterInfo *operator->() const { return info; }

private:
    const MultiParameterStorage &owner;
    const ParameterInfo *info = nullptr;
};

class MultiParameterStorage
{
public:
    MultiParameterStorage() = default;
    MultiParameterStorage(const MultiParameterStorage &) = delete;
    MultiParameterStorage &operator=(const MultiParameterStorage &) = delete;
    virtual ~MultiParameterStorage();

    // Sets the number of records (new ones are default records). Called once, before any reader.
    virtual void setParameterCount(int count);
    virtual float getNormalizedValue(int index) const = 0;
    virtual void setNormalizedValue(int index, float value) = 0;
    virtual void setNormalizedValueAndAutomate(int index, float value) = 0;
    virtual bool beginEdit(int index) = 0;
    virtual bool endEdit(int index) = 0;
    virtual void updateDisplay() = 0;

    int recordCount() const { return slotCount; }
    ParameterInfoReader record(int index) const { return ParameterInfoReader(*this, index); }
    // Runs change on a copy of record index; when it answers true, the copy replaces the record
    // with its version one above the old one. Answers whether the record was replaced.
    bool changeRecord(int index, const std::function<bool(ParameterInfo &)> &change);

private:
    friend class ParameterInfoReader;

    void freeRetiredWhenUnread();

    int slotCount = 0;
    std::unique_ptr<std::atomic<const ParameterInfo *>[]> records;
    mutable std::atomic<int> readers{0};
    std::mutex writerLock; // writers only: script threads, never the audio thread
    std::vector<const ParameterInfo *> retired;
};
