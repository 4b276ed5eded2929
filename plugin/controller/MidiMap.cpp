/*
 * Keeps one linked list of links per controller and looks up parameter values for incoming events.
 * A reader takes the bucket from controlIdOfEvent, walks it from firstLink through nextLink, and
 * asks each link for a value. Editing never unlinks anything: removal sets a flag, add can revive
 * a flagged link, and freeMarked alone deletes. The release stores here pair with the acquire
 * loads of the walk, so their order matters.
 */
#include "plugin/controller/MidiMap.h"

#include <new>

MidiMapLink::MidiMapLink(int32_t newControlId, int32_t newChannel, int32_t newParameter)
    : control(newControlId),
      midiChannel(newChannel),
      parameterNumber(newParameter)
{
    for (std::atomic<float> &v : table)
        v.store(0.0f, std::memory_order_relaxed);
}

bool MidiMapLink::usable() const
{
    // Reads removed before valid, the reverse of the order in which add writes them when it
    // revives a link.
    return !removed.load(std::memory_order_acquire) && valid.load(std::memory_order_acquire);
}

bool MidiMapLink::valueFor(uint8_t status, uint8_t data1, uint8_t data2, float *newValue) const
{
    if (!usable())
        return false;
    // The low four bits of a status never equal 16, so a link for any channel needs its own test.
    if (midiChannel != (status & 0x0F) && midiChannel != MidiMap::anyChannel)
        return false;
    int index;
    switch (status & 0xF0)
    {
        case 0xB0:
            if (control != data1)
                return false;
            index = data2;
            break;
        case 0xD0:
            if (control != MidiMap::channelPressureId)
                return false;
            index = data1;
            break;
        case 0xE0:
            if (control != MidiMap::pitchBendId)
                return false;
            index = data2; // the upper seven bits
            break;
        default:
            return false;
    }
    *newValue = value(index);
    return true;
}

bool MidiMapLink::fires(uint8_t status, uint8_t data1, uint8_t data2, float currentValue,
                        float *newValue) const
{
    // The comparison is exact, and newValue is already filled when the answer is false only
    // because the value is unchanged.
    return valueFor(status, data1, data2, newValue) && *newValue != currentValue;
}

MidiMap::MidiMap()
{
    for (std::atomic<MidiMapLink *> &bucket : buckets)
        bucket.store(nullptr, std::memory_order_relaxed);
}

MidiMap::~MidiMap()
{
    removeAll();
    // Goes around the guard of compact, which could otherwise leave marked links allocated.
    freeMarked(); // nothing walks a map that is being destroyed
}

bool MidiMap::add(int controlId, int channel, int parameter, const float values[128])
{
    if (controlId < 0 || controlId >= bucketCount)
        return false;
    MidiMapLink *link = firstLink(controlId);
    // The search also finds links marked as removed, so adding one again before a compact reuses
    // it and no duplicate arises.
    while (link != nullptr && !(link->parameterNumber == parameter && link->midiChannel == channel))
        link = link->nextLink();
    if (link != nullptr)
    {
        // Invalid while its table is refilled, so the audio thread skips it meanwhile.
        link->valid.store(false, std::memory_order_release);
        // Must follow the store to valid: a reader that sees removed cleared then also sees valid
        // cleared, and cannot use the old table.
        link->removed.store(false, std::memory_order_release);
    }
    else
    {
        link = new (std::nothrow) MidiMapLink(controlId, channel, parameter);
        if (link == nullptr)
            return false;
        // The new link points at the old head before it becomes the head, so a concurrent walk
        // sees either the old list or the complete new one.
        link->next.store(buckets[controlId].load(std::memory_order_acquire),
                         std::memory_order_relaxed);
        buckets[controlId].store(link, std::memory_order_release);
    }
    for (int j = 0; j < 128; ++j)
        link->table[j].store(values[j], std::memory_order_relaxed);
    // Releases the table: a reader that sees true here also sees the 128 values stored above.
    link->valid.store(true, std::memory_order_release);
    return true;
}

void MidiMap::remove(int controlId, int channel, int parameter)
{
    for (MidiMapLink *link = firstLink(controlId); link != nullptr; link = link->nextLink())
        if (link->midiChannel == channel && link->parameterNumber == parameter &&
            !link->removed.load(std::memory_order_acquire))
        {
            // Stopping at the first match is enough, because add keeps at most one link per
            // controller, channel and parameter.
            link->removed.store(true, std::memory_order_release);
            return;
        }
}

void MidiMap::removeByParameter(int parameter)
{
    for (int c = 0; c < bucketCount; ++c)
        for (MidiMapLink *link = firstLink(c); link != nullptr; link = link->nextLink())
            if (link->parameterNumber == parameter)
                link->removed.store(true, std::memory_order_release);
}

void MidiMap::removeAll()
{
    for (int c = 0; c < bucketCount; ++c)
        for (MidiMapLink *link = firstLink(c); link != nullptr; link = link->nextLink())
            link->removed.store(true, std::memory_order_release);
}

void MidiMap::setCompactGuard(bool (*isSafe)(const void *context), const void *context)
{
    compactGuard = isSafe;
    guardContext = context;
}

void MidiMap::compact()
{
    // With no guard set the links are freed at once, so the caller must then know that no walk is
    // under way.
    if (compactGuard != nullptr && !compactGuard(guardContext))
        return;
    freeMarked();
}

void MidiMap::freeMarked()
{
    for (std::atomic<MidiMapLink *> &bucket : buckets)
    {
        // Points at whichever pointer leads to the current link, the bucket head or the previous
        // link's next, so both unlink alike. After a deletion it stays put and the loop tests the
        // successor, which handles several marked links in a row.
        std::atomic<MidiMapLink *> *slot = &bucket;
        while (MidiMapLink *link = slot->load(std::memory_order_acquire))
        {
            if (link->removed.load(std::memory_order_acquire))
            {
                slot->store(link->nextLink(), std::memory_order_release);
                delete link;
            }
            else
                slot = &link->next;
        }
    }
}

MidiMapLink *MidiMap::firstLink(int controlId) const
{
    // An id out of range looks like an empty bucket, so remove simply finds nothing for it.
    if (controlId < 0 || controlId >= bucketCount)
        return nullptr;
    return buckets[controlId].load(std::memory_order_acquire);
}

int MidiMap::controlIdOfEvent(uint8_t status, uint8_t data1)
{
    switch (status & 0xF0)
    {
        case 0xB0:
            // The mask keeps a data byte above 127 out of the pressure and bend buckets.
            return data1 & 0x7F;
        case 0xD0:
            return channelPressureId;
        case 0xE0:
            return pitchBendId;
        default:
            return -1;
    }
}
