/*
 * Parses a MIDI file into event lists and plays a copy back in tick order. read() finds the
 * header, then readTrack() walks each chunk and hands its events to readMeta(), readSysex() or
 * readMessage(), which fill the tempo list and, through store(), the event lists. Damage is noted
 * with raise(), which keeps the highest code. copyFrom() duplicates the result and rewind() sets
 * the cursor that nextEvent() moves; read() leaves that cursor empty, so nextEvent() yields
 * nothing until one of the two has run.
 */
#include "modules/control/StandardMidiFile.h"

#include <limits>
#include <stdlib.h>
#include <string.h>

// State of one track chunk while it is parsed. Every delta is added to all three tick counters,
// which differ only in when they go back to 0.
struct StandardMidiFile::TrackState
{
    int list = 0;
    std::streamoff end = 0;         // position of the chunk's final data byte
    std::streamoff payloadLast = 0; // the chunk's or the stream's final byte, whichever is first
    bool endOfTrack = false;
    // Restarted by store().
    uint32_t sinceStored = 0;
    // Restarted by each tempo or time signature record.
    uint32_t sinceTempo = 0;
    // Not restarted within the chunk, so at the end it is the track's length.
    uint32_t sinceStart = 0;
};

namespace
{
// Marks a list in `remaining` that has no events left; nextEvent() neither picks it nor counts it
// down.
const uint32_t exhausted = 0xFFFFFFFFu;

std::streamoff where(std::istream &in)
{
    return (std::streamoff)in.tellg();
}

// The position of the stream's final byte, found by seeking to its end and back; the largest
// position when the stream cannot tell.
std::streamoff lastHeldByte(std::istream &in)
{
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return std::numeric_limits<std::streamoff>::max();
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    // A failed seek leaves the fail bit set, and seekg() does nothing while it is set, so the way
    // back needs this first.
    in.clear();
    in.seekg(here);
    if (end == std::streampos(-1))
        return std::numeric_limits<std::streamoff>::max();
    return (std::streamoff)end - 1;
}

bool readBytes(std::istream &in, uint8_t *out, size_t n)
{
    in.read(reinterpret_cast<char *>(out), (std::streamsize)n);
    return (size_t)in.gcount() == n && !in.fail();
}

// Takes at most 4 bytes without loss; 01 E0 gives 1 * 256 + 224 = 480.
uint32_t bigEndian(const uint8_t *b, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

// Skips chunks until one with the id; answers its length.
bool findChunk(std::istream &in, const char *id, uint32_t &length)
{
    for (;;)
    {
        uint8_t header[8];
        if (!readBytes(in, header, 8))
            return false;
        length = bigEndian(header + 4, 4);
        if (memcmp(header, id, 4) == 0)
            return true;
        // Some streams let a seek go past their end; the next header read then fails and ends the
        // loop.
        in.seekg((std::streamoff)length, std::ios::cur);
        if (in.fail())
            return false;
    }
}

// 0xFF is left out because it opens a meta event in a file. The -1 that peek() answers at the end
// of the data is outside the range too.
bool isRealTime(int byte)
{
    return byte >= 0xF8 && byte <= 0xFE;
}

int dataBytesOf(uint8_t status)
{
    if ((status >= 0x80 && status <= 0xBF) || (status >= 0xE0 && status <= 0xEF) || status == 0xF2)
        return 2;
    if ((status >= 0xC0 && status <= 0xDF) || status == 0xF1 || status == 0xF3)
        return 1;
    return 0;
}
} // namespace

// Events are copied as plain values, `ownsData` included, so of several copies sharing a payload
// just one may be freed. A second call on the same event does nothing.
void MidiFileEvent::freeData()
{
    if (ownsData)
        free(data);
    data = nullptr;
    dataLength = 0;
    ownsData = false;
}

StandardMidiFile::~StandardMidiFile()
{
    clear();
}

// Events have no destructor, so their payloads must be freed before the lists go. The status code
// is left alone; read() resets it.
void StandardMidiFile::clear()
{
    tempos.clear();
    for (std::vector<MidiFileEvent> &list : eventLists)
        for (MidiFileEvent &e : list)
            e.freeData();
    eventLists.clear();
    trackLengths.clear();
    multiTrack = 0;
    eventListCount = 0;
    division = 384;
    length = 0;
    current.clear();
    remaining.clear();
    position = 0;
}

uint32_t StandardMidiFile::readVariableLength(std::istream &in, std::streamoff end)
{
    uint32_t value = 0;
    for (;;)
    {
        if (where(in) > end)
            return 0;
        const int byte = in.get();
        if (in.fail())
            return 0;
        // Seven bits a byte, high bits first, with the top bit saying that more follow: 83 60
        // gives 3 * 128 + 96 = 480.
        value = (value << 7) | (uint32_t)(byte & 0x7F);
        if ((byte & 0x80) == 0)
            return value;
    }
}

void StandardMidiFile::store(TrackState &t, const MidiFileEvent &e)
{
    MidiFileEvent stored = e;
    // Events that are not stored leave their ticks in the counter: a meta event after 10 ticks and
    // a note 20 later give the note a delta of 30, so the list keeps its timing.
    stored.delta = t.sinceStored;
    t.sinceStored = 0;
    eventLists[(size_t)t.list].push_back(stored);
}

void StandardMidiFile::readMeta(std::istream &in, TrackState &t)
{
    if (where(in) > t.end)
        return;
    const int type = in.get();
    const uint32_t len = readVariableLength(in, t.end);
    if (in.fail())
        return;
    const bool onListZero = t.list == 0;
    uint8_t b[5] = {};
    if (type == 0x51 && len == 3)
    {
        // The bytes are consumed before the list is checked, so that a refused record still leaves
        // the stream at the next delta.
        readBytes(in, b, 3);
        if (!onListZero)
            return raise(statusTempoOffListZero);
        MidiTempoRecord r;
        r.delta = t.sinceTempo;
        r.kind = 0;
        r.tempo = bigEndian(b, 3);
        tempos.push_back(r);
        t.sinceTempo = 0;
        return;
    }
    if (type == 0x58 && len == 4)
    {
        readBytes(in, b, 4);
        if (!onListZero)
            return raise(statusTempoOffListZero);
        MidiTempoRecord r;
        r.delta = t.sinceTempo;
        r.kind = 1;
        r.numerator = b[0];
        r.denominatorPower = b[1];
        r.clocksPerClick = b[2];
        r.thirtySecondsPerQuarter = b[3];
        tempos.push_back(r);
        // computeLength() counts bars from the last signature read, so both its values and its
        // tick are kept.
        lastSignature = r;
        lastSignatureTick = t.sinceStart;
        t.sinceTempo = 0;
        return;
    }
    if (type == 0x54 && len == 5)
    {
        // Read only to get past it; no record is made.
        readBytes(in, b, 5);
        if (!onListZero)
            raise(statusTempoOffListZero);
        return;
    }
    if (type == 0x2F && len == 0)
    {
        t.endOfTrack = true;
        // `end` is the position of the last data byte, so a reader that has used up the chunk
        // stands one past it.
        if (where(in) != t.end + 1)
            raise(statusEndBeforeChunkEnd);
        return;
    }
    const bool known = (type == 0x59 && len == 2) || (type == 0x00 && (len == 0 || len == 2)) ||
                       (type >= 0x01 && type <= 0x09) || (type == 0x7F && len > 0);
    if (!known)
        raise(statusBadMeta);
    // Unknown types are skipped by their length like known ones: they cost a status code, not the
    // rest of the track.
    in.seekg((std::streamoff)len, std::ios::cur);
}

// Answers false when the track cannot be read further. The last byte allowed is inclusive: with
// payloadLast 99 and the stream at 90, 10 bytes fit and 11 are refused.
bool StandardMidiFile::readSysex(std::istream &in, TrackState &t)
{
    const int kind = in.get();
    const uint32_t len = readVariableLength(in, t.end);
    // The claimed length is checked against the chunk and against the bytes the stream really
    // holds before anything is allocated: a chunk may claim far more than the file has.
    if (in.fail() || (int64_t)where(in) + (int64_t)len > (int64_t)t.payloadLast + 1)
    {
        raise(statusTruncated);
        return false;
    }
    // Nothing is stored, so the ticks before it pass on to the next stored event.
    if (len == 0)
        return true;
    uint8_t *payload = (uint8_t *)malloc(len);
    if (payload == nullptr || !readBytes(in, payload, len))
    {
        // Serves both failures, as free() accepts null.
        free(payload);
        raise(statusTruncated);
        return false;
    }
    // Stored with its own status byte, which the players do not pass on.
    MidiFileEvent e;
    e.status = (uint8_t)kind;
    e.data = payload;
    e.dataLength = len;
    // From here the event list owns the payload and clear() frees it.
    e.ownsData = true;
    store(t, e);
    return true;
}

bool StandardMidiFile::readMessage(std::istream &in, TrackState &t)
{
    int byte = in.peek();
    // Real-time bytes stand alone and leave the running status as it was.
    if (isRealTime(byte))
    {
        in.get();
        MidiFileEvent e;
        e.status = (uint8_t)byte;
        store(t, e);
        return true;
    }
    // A data byte in first place means the previous status is used again: after 90 3C 40, a delta
    // and 3E 40 make another 0x90 message. The byte is only peeked at, so it is still there for
    // the loop below.
    if (byte >= 0x80)
        runningStatus = (uint8_t)in.get();
    else if (runningStatus == 0)
    {
        raise(statusNoRunningStatus);
        return false;
    }
    if (in.fail())
        return true;
    MidiFileEvent e;
    e.status = runningStatus;
    const int count = dataBytesOf(runningStatus);
    uint8_t data[2] = {0, 0};
    for (int i = 0; i < count; ++i)
    {
        byte = in.peek();
        if (isRealTime(byte))
        {
            in.get();
            MidiFileEvent r;
            r.status = (uint8_t)byte;
            // Stored ahead of the message it interrupts, so it takes the pending delta and the
            // message follows with a delta of 0.
            store(t, r);
        }
        data[i] = (uint8_t)in.get();
    }
    if (in.fail())
    {
        raise(statusStreamFailed);
        return false;
    }
    if (where(in) > t.end + 1)
    {
        raise(statusTruncated);
        return false;
    }
    e.data1 = data[0];
    e.data2 = data[1];
    store(t, e);
    return true;
}

// Answers false only when no track chunk is found; a damaged track answers true and shows in the
// status code, so read() goes on to the next.
bool StandardMidiFile::readTrack(std::istream &in, int list)
{
    uint32_t chunkLength = 0;
    if (!findChunk(in, "MTrk", chunkLength))
    {
        raise(statusTrackMissing);
        return false;
    }
    TrackState t;
    t.list = list;
    // With data starting at 22 and a length of 10, the last byte is at 31.
    t.end = where(in) + (std::streamoff)chunkLength - 1;
    // Found once, here rather than in read(): the stream is good once a chunk is found, where
    // the header's seek may have failed and lastHeldByte's clear() would hide that.
    if (streamLast < 0)
        streamLast = lastHeldByte(in);
    t.payloadLast = t.end < streamLast ? t.end : streamLast;
    bool broken = false;
    // An event needs a delta byte and at least one more, so a single byte left over is not tried.
    while (in.good() && where(in) < t.end)
    {
        if (t.endOfTrack)
            break;
        const uint32_t delta = readVariableLength(in, t.end);
        t.sinceStored += delta;
        t.sinceTempo += delta;
        t.sinceStart += delta;
        if (in.fail() || where(in) >= t.end)
            break;
        const int next = in.peek();
        if (next == 0xFF)
        {
            in.get();
            readMeta(in, t);
        }
        else if (next == 0xF0 || next == 0xF7)
        {
            if (!readSysex(in, t))
            {
                broken = true;
                break;
            }
        }
        else if (!readMessage(in, t))
        {
            broken = true;
            break;
        }
    }
    if (!t.endOfTrack)
    {
        // A broken event has said what went wrong; only a track that simply runs out lacks
        // its end.
        if (!broken)
            raise(statusTruncated);
        return true;
    }
    if (where(in) <= t.end)
    {
        // Bytes after the end-of-track event are jumped over, so that the next findChunk() starts
        // on a chunk header.
        in.clear();
        in.seekg(t.end + 1);
        raise(statusEndBeforeChunkEnd);
    }
    if ((size_t)list < trackLengths.size())
        trackLengths[(size_t)list] = t.sinceStart;
    if (list == 0 && multiTrack == 1 && !eventLists.empty() && !eventLists[0].empty() &&
        status == 0)
        raise(statusListZeroAhead);
    return true;
}

bool StandardMidiFile::read(std::istream &in)
{
    status = 0;
    clear();
    streamLast = -1;
    runningStatus = 0;
    lastSignatureTick = 0;
    lastSignature = MidiTempoRecord();
    // 4/4 from tick 0 stands in for a file without a time signature.
    lastSignature.kind = 1;
    lastSignature.numerator = 4;
    lastSignature.denominatorPower = 2;
    lastSignature.clocksPerClick = 24;
    lastSignature.thirtySecondsPerQuarter = 8;
    bool result = true;
    uint32_t headerLength = 0;
    uint8_t header[6];
    if (!findChunk(in, "MThd", headerLength) || headerLength < 6 || !readBytes(in, header, 6))
    {
        raise(statusTruncated);
        result = false;
    }
    else
    {
        // A header may be longer than the six bytes used here; the rest is skipped so that the
        // track search starts after it.
        in.seekg((std::streamoff)headerLength - 6, std::ios::cur);
        const uint32_t format = bigEndian(header, 2);
        const uint32_t tracks = bigEndian(header + 2, 2);
        multiTrack = format != 0 ? 1 : 0;
        eventListCount = (uint16_t)(format == 1 && tracks > 1 ? tracks - 1 : tracks);
        eventLists.resize(eventListCount);
        trackLengths.resize(tracks, 0);
        division = (uint16_t)bigEndian(header + 4, 2);
        for (uint32_t i = 0; i < tracks; ++i)
        {
            // In format 1 tracks 0, 1, 2 and 3 go to lists 0, 0, 1 and 2, which is why there is
            // one list fewer than tracks. Other formats map one to one.
            const int list = format == 1 ? (i == 0 ? 0 : (int)i - 1) : (int)i;
            if (!readTrack(in, list))
            {
                result = false;
                break;
            }
        }
    }
    // Runs after a failed read too, so `length` agrees with whatever was loaded.
    computeLength();
    return result;
}

void StandardMidiFile::computeLength()
{
    // A header or time signature that gives no bar plays at 4/4 and 384 ticks a quarter.
    const uint32_t numerator = lastSignature.numerator != 0 ? lastSignature.numerator : 4;
    const uint32_t power = lastSignature.denominatorPower < 32 ? lastSignature.denominatorPower : 2;
    const uint32_t ticks = division != 0 ? division : 384;
    // Ticks in a bar: 6/8 at 480 ticks a quarter gives 6 * 4 * 480 = 11520, shifted right by 3 =
    // 1440.
    uint32_t bar = (numerator * 4u * ticks) >> power;
    if (bar == 0)
        bar = 4u * 4u * 384u >> 2;
    uint32_t m = 0;
    for (uint32_t l : trackLengths)
        m = l > m ? l : m;
    // The longest track is rounded up to a whole bar. With bars of 1920 ticks from tick 0, a track
    // of 5000 leaves 1160 and becomes 5760, three bars; one of exactly 3840 stays.
    const uint32_t r = (m - lastSignatureTick) % bar;
    length = r == 0 ? m : m + bar - r;
}

void StandardMidiFile::copyFrom(const StandardMidiFile &source)
{
    // The source must be another object, as this would empty it before it is copied.
    clear();
    tempos = source.tempos;
    // This copies the payload pointers as well. The loop below has to replace each of them, or
    // both objects would free the same memory.
    eventLists = source.eventLists;
    for (std::vector<MidiFileEvent> &list : eventLists)
        for (MidiFileEvent &e : list)
            if (e.data != nullptr && e.dataLength > 0)
            {
                uint8_t *copy = (uint8_t *)malloc(e.dataLength);
                if (copy != nullptr)
                    memcpy(copy, e.data, e.dataLength);
                e.data = copy;
                // If memory runs out the event stays in the list without a payload, so the deltas
                // after it still add up.
                e.dataLength = copy != nullptr ? e.dataLength : 0;
                e.ownsData = copy != nullptr;
            }
            else
            {
                e.data = nullptr;
                e.ownsData = false;
            }
    trackLengths = source.trackLengths;
    multiTrack = source.multiTrack;
    eventListCount = source.eventListCount;
    division = source.division;
    length = source.length;
    rewind();
}

// Makes `remaining` hold, for each list, the ticks from `position` to its next event. The lists
// must not change afterwards without another rewind.
void StandardMidiFile::rewind()
{
    current.assign(eventLists.size(), 0);
    remaining.assign(eventLists.size(), exhausted);
    for (size_t i = 0; i < eventLists.size(); ++i)
        if (!eventLists[i].empty())
            remaining[i] = eventLists[i][0].delta;
    position = 0;
}

bool StandardMidiFile::nextEvent(uint32_t target, MidiFileEvent &out, int &list)
{
    if (position > target || eventLists.empty() || remaining.size() != eventLists.size())
        return false;
    size_t winner = eventLists.size();
    // The strict comparison lets the lower list go first when two events share a tick.
    for (size_t i = 0; i < remaining.size(); ++i)
        if (remaining[i] != exhausted &&
            (winner == eventLists.size() || remaining[i] < remaining[winner]))
            winner = i;
    // The target itself is excluded: at position 100 with 48 ticks to go, a target of 148 yields
    // nothing and 149 yields the event. On false the cursor does not move, so the caller can ask
    // again with a later target.
    if (winner == eventLists.size() || remaining[winner] >= target - position)
        return false;
    const uint32_t step = remaining[winner];
    // The payload pointer and `ownsData` are copied along, but the list stays the owner: the
    // caller must not free the event, nor use its payload after clear().
    out = eventLists[winner][current[winner]];
    list = (int)winner;
    // The others are measured from the new position: with 10 and 30 ticks to go, playing the first
    // leaves 20 for the second.
    for (size_t i = 0; i < remaining.size(); ++i)
        if (i != winner && remaining[i] != exhausted)
            remaining[i] -= step;
    const size_t next = ++current[winner];
    remaining[winner] =
        next < eventLists[winner].size() ? eventLists[winner][next].delta : exhausted;
    position += step;
    return true;
}

void StandardMidiFile::scanTempo(float &bpm, uint32_t &numerator, uint32_t &denominator) const
{
    bpm = 120.0f;
    numerator = 4;
    denominator = 4;
    for (const MidiTempoRecord &r : tempos)
    {
        // Records are read up to the first that lies later than its predecessor; among those
        // before it the last of each kind wins.
        if (r.delta != 0)
            break;
        if (r.kind == 0)
            // A tempo of 0 microseconds would be infinitely fast: the default stays.
            bpm = r.tempo != 0 ? (float)(60000000.0 / (double)r.tempo) : 120.0f;
        else
        {
            // A signature that shifts every bit out keeps the default denominator.
            numerator = r.numerator != 0 ? r.numerator : 4u; // 0 beats a bar would divide by 0
            denominator = r.denominatorPower < 32 ? 1u << r.denominatorPower : 4u;
        }
    }
}
