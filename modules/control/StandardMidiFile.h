// A Standard MIDI File read into timed events: a tempo list, one event list per track (format 1
// puts its first two tracks into list 0), the track lengths and the header values. A playable
// copy adds a cursor that hands the events out in tick order across its lists.
#pragma once

#include <istream>
#include <stdint.h>
#include <vector>

struct MidiTempoRecord
{
    uint32_t delta = 0; // ticks since the previous record of the same track, or its start
    int32_t kind = 0;   // 0 tempo, 1 time signature
    uint32_t tempo = 0; // microseconds per quarter note; 0 in time signatures
    uint8_t numerator = 0;
    uint8_t denominatorPower = 0;
    uint8_t clocksPerClick = 0;
    uint8_t thirtySecondsPerQuarter = 0;
};

struct MidiFileEvent
{
    uint32_t delta = 0; // ticks since the previous event of the same list, or the track start
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t *data = nullptr; // system-exclusive payload
    uint32_t dataLength = 0;
    bool ownsData = false;

    void freeData();
};

class StandardMidiFile
{
public:
    enum Status
    {
        statusListZeroAhead = 1,
        statusBadMeta = 4,
        statusEndBeforeChunkEnd = 5,
        statusTempoOffListZero = 6,
        statusTrackMissing = 1001,
        statusNoRunningStatus = 1002,
        statusTruncated = 1003,
        statusStreamFailed = 1004,
    };

    StandardMidiFile() = default;
    StandardMidiFile(const StandardMidiFile &) = delete;
    StandardMidiFile &operator=(const StandardMidiFile &) = delete;
    ~StandardMidiFile();

    void clear();
    // True when the header and every declared track chunk were found; damage inside a track
    // only raises the status code.
    bool read(std::istream &in);
    // One variable-length quantity whose bytes lie at or before position `end`; 0 when they
    // do not or the data ends inside it.
    static uint32_t readVariableLength(std::istream &in, std::streamoff end);
    // Makes this a deep copy of the source, its cursor at the start.
    void copyFrom(const StandardMidiFile &source);
    void rewind();
    // The earliest event whose tick is below target; `out` is a view of it.
    bool nextEvent(uint32_t target, MidiFileEvent &out, int &list);
    // The tempo and time signature in force at tick 0.
    void scanTempo(float &bpm, uint32_t &numerator, uint32_t &denominator) const;
    int statusCode() const { return status; }

    std::vector<MidiTempoRecord> tempos;
    std::vector<std::vector<MidiFileEvent>> eventLists;
    std::vector<uint32_t> trackLengths;
    uint16_t multiTrack = 0;
    uint16_t eventListCount = 0;
    uint16_t division = 384;
    uint32_t length = 0;

    // The cursor of a playable copy.
    std::vector<size_t> current;
    std::vector<uint32_t> remaining;
    uint32_t position = 0;

private:
    struct TrackState;
    void raise(int code)
    {
        if (status < code)
            status = code;
    }
    bool readTrack(std::istream &in, int list);
    void readMeta(std::istream &in, TrackState &t);
    bool readSysex(std::istream &in, TrackState &t);
    bool readMessage(std::istream &in, TrackState &t);
    void store(TrackState &t, const MidiFileEvent &e);
    void computeLength();

    int status = 0;
    std::streamoff streamLast = -1; // the stream's final byte while read() runs; -1 until known
    uint8_t runningStatus = 0;
    uint32_t lastSignatureTick = 0;
    MidiTempoRecord lastSignature;
};
