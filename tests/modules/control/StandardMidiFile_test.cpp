// The Standard MIDI File reader: header and track chunks, running status, real-time bytes, meta
// and system-exclusive events, status codes, the rounded length and the playable copy's cursor.
#include "modules/control/StandardMidiFile.h"
#include "tests/modules/control/midi_file_builder.h"
#include "tests/support/NoAllocGuard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Read
{
    // Parses at construction and keeps both the return value and the reader, so a test can still
    // look at the status code and the lists after a failed read.
    explicit Read(const Bytes &bytes)
    {
        // Building the string from iterators keeps zero bytes, which are common in MIDI files; a C
        // string would end at the first one.
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        result = smf.read(in);
    }
    StandardMidiFile smf;
    bool result = false;
};
} // namespace

TEST(StandardMidiFile, HeaderAndTrackChunks)
{
    Read empty(Bytes{});
    EXPECT_FALSE(empty.result);
    EXPECT_EQ(empty.smf.statusCode(), 1003);
    EXPECT_EQ(empty.smf.length, 0u);

    // Format 0, division 96, one track of 100 ticks: a bar of 4 x 96 ticks.
    Read one(file(0, 96, {Bytes{0x00, 0x90, 0x3C, 0x40, 0x64, 0x80, 0x3C, 0x00} + end_of_track()}));
    EXPECT_TRUE(one.result);
    EXPECT_EQ(one.smf.statusCode(), 0);
    ASSERT_EQ(one.smf.eventLists.size(), 1u);
    // The end-of-track marker sets the track's length but is not stored as an event, so two notes
    // messages give two entries.
    EXPECT_EQ(one.smf.eventLists[0].size(), 2u);
    EXPECT_EQ(one.smf.trackLengths[0], 100u);
    // The length is rounded up to whole bars: 100 ticks become one bar of 384, while trackLengths
    // keeps the exact 100.
    EXPECT_EQ(one.smf.length, 384u);
    EXPECT_EQ(one.smf.division, 96);

    // A longer header is skipped to its end.
    Read longer(file(0, 96, {end_of_track(10)}, 2));
    EXPECT_TRUE(longer.result);
    EXPECT_EQ(longer.smf.trackLengths[0], 10u);

    // A declared track that is missing.
    Bytes cut = file(0, 96, {end_of_track()});
    // Byte 11 is the low byte of the header's track count: 4 bytes of tag, 4 of length, 2 of
    // format, then the count in bytes 10 and 11. The file now declares two tracks and holds one.
    cut[11] = 2;
    Read missing(cut);
    EXPECT_FALSE(missing.result);
    EXPECT_EQ(missing.smf.statusCode(), 1001);
}

TEST(StandardMidiFile, FormatOneSharesListZeroAndIgnoresLaterTempos)
{
    const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};    // 500,000 us: 120 BPM
    const Bytes tempo100 = {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}; // 600,000 us: 100 BPM
    // Three tracks give two lists. The tempo track and the first note track share list 0, so the
    // third track lands in list 1.
    Read r(file(1, 480,
                {tempo100 + end_of_track(), Bytes{0x00, 0x90, 0x40, 0x50} + end_of_track(),
                 tempo + Bytes{0x10, 0x91, 0x41, 0x50} + end_of_track()}));
    EXPECT_TRUE(r.result);
    // A non-zero status does not by itself mean failure: the later tempo is left out and reported
    // as 6, yet read returns true.
    EXPECT_EQ(r.smf.statusCode(), 6);
    EXPECT_EQ(r.smf.multiTrack, 1);
    ASSERT_EQ(r.smf.eventLists.size(), 2u);
    ASSERT_EQ(r.smf.eventLists[0].size(), 1u);
    EXPECT_EQ(r.smf.eventLists[0][0].status, 0x90);
    ASSERT_EQ(r.smf.eventLists[1].size(), 1u);
    EXPECT_EQ(r.smf.eventLists[1][0].delta, 0x10u);
    ASSERT_EQ(r.smf.tempos.size(), 1u);
    float bpm = 0;
    uint32_t numerator = 0, denominator = 0;
    // 60,000,000 / 600,000 us gives 100 BPM. There is no time signature in the file, so the scan
    // answers 4/4.
    r.smf.scanTempo(bpm, numerator, denominator);
    EXPECT_FLOAT_EQ(bpm, 100.0f);
    EXPECT_EQ(numerator, 4u);
    EXPECT_EQ(denominator, 4u);
}

TEST(StandardMidiFile, RunningStatusRealTimeBytesAndDamagedTracks)
{
    struct Case
    {
        const char *what;
        Bytes track;
        // The status expected for the whole file. A damaged track still keeps the events read
        // before the damage, as the row without an end of track shows with status 1003 and one
        // event.
        int status;
        // In the clock row the real-time byte arrives between a status and its data. It is stored
        // first and takes the delta of 7; the note follows with delta 0, so both stay at tick 7.
        std::vector<std::vector<int>> events; // delta, status, data1, data2
    } cases[] = {
        {"running status",
         Bytes{0x00, 0x90, 0x3C, 0x40, 0x05, 0x3E, 0x40} + end_of_track(),
         0,
         {{0, 0x90, 0x3C, 0x40}, {5, 0x90, 0x3E, 0x40}}},
        {"a data byte first", Bytes{0x00, 0x3C, 0x40} + end_of_track(), 1002, {}},
        {"a clock inside a message",
         Bytes{0x07, 0x90, 0xF8, 0x3C, 0x40} + end_of_track(),
         0,
         {{7, 0xF8, 0, 0}, {0, 0x90, 0x3C, 0x40}}},
        {"bytes after the end", end_of_track() + Bytes{0x00, 0x90, 0x3C, 0x40}, 5, {}},
        {"no end of track", Bytes{0x00, 0xC0, 0x05}, 1003, {{0, 0xC0, 0x05, 0}}},
        {"an unknown meta event", Bytes{0x00, 0xFF, 0x60, 0x01, 0x00} + end_of_track(), 4, {}},
        {"a system-exclusive event claiming 4 GB",
         Bytes{0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F},
         1003,
         {}},
    };
    for (const Case &c : cases)
    {
        // The sound second track makes the expected list count 2 in every row, whatever happens to
        // the first. The 4 GB row encodes its length as 8F FF FF FF 7F, which is 15 x 2^28 + 2^28
        // - 1 = 4,294,967,295, the largest 32-bit value.
        Read r(file(0, 96, {c.track, Bytes{0x00, 0x90, 0x30, 0x30} + end_of_track()}));
        EXPECT_EQ(r.smf.statusCode(), c.status) << c.what;
        ASSERT_EQ(r.smf.eventLists.size(), 2u) << c.what;
        const std::vector<MidiFileEvent> &list = r.smf.eventLists[0];
        // The sizes must match before the loop, because it indexes the expected events by the
        // list's own length.
        ASSERT_EQ(list.size(), c.events.size()) << c.what;
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ((int)list[i].delta, c.events[i][0]) << c.what << " " << i;
            EXPECT_EQ((int)list[i].status, c.events[i][1]) << c.what << " " << i;
            EXPECT_EQ((int)list[i].data1, c.events[i][2]) << c.what << " " << i;
            EXPECT_EQ((int)list[i].data2, c.events[i][3]) << c.what << " " << i;
        }
    }
    // The bytes after the end marker lie within the first chunk's declared length, so the reader
    // has to go on from the chunk's end, not from the marker.
    Read after(file(0, 96,
                    {end_of_track() + Bytes{0x00, 0x90, 0x3C, 0x40},
                     Bytes{0x00, 0x90, 0x30, 0x30} + end_of_track()}));
    EXPECT_TRUE(after.result);
    EXPECT_EQ(after.smf.statusCode(), 5);
    EXPECT_EQ(after.smf.eventLists[1].size(), 1u); // the next track is read normally
}

// A track chunk that declares a length far beyond the file, as a short file of a few dozen bytes
// can: a payload it claims is refused before anything is allocated for it.
TEST(StandardMidiFile, ShortFilesClaimingLongTracksAreRefusedWithoutAllocatingTheClaim)
{
    const auto longTrack = [](const Bytes &events)
    {
        Bytes b = Bytes{'M', 'T', 'r', 'k'};
        // The declared length is close to 4 GB, so the chunk length cannot serve as a bound for
        // the payloads inside it; what the stream really holds has to.
        put32(b, 0xFFFFFFF0u);
        return b + events;
    };
    const Bytes header = chunk("MThd", {0, 0, 0, 1, 0, 96});
    const Bytes header2 = chunk("MThd", {0, 1, 0, 2, 0, 96});
    // Five channel messages (note on, note off, program, controller, bend) and a four-byte text.
    // The text adds nothing to the event list, hence the 5 expected below.
    const Bytes notes = {0x00, 0x90, 0x3C, 0x40, 0x10, 0x80, 0x3C, 0x00, 0x00,
                         0xC0, 0x05, 0x00, 0xB0, 0x07, 0x64, 0x00, 0xE0, 0x00,
                         0x40, 0x00, 0xFF, 0x01, 0x04, 'n',  'o',  't',  'e'};
    // Sixteen real bytes follow each claim, so the payload starts normally and runs out far too
    // early.
    const Bytes payload(16, 0x11);
    struct Case
    {
        const char *what;
        Bytes file;
    } cases[] = {
        {"a system-exclusive event of 2 GB",
         header + longTrack(notes + Bytes{0x00, 0xF0, 0x87, 0xFF, 0xFF, 0xFF, 0x7F} + payload)},
        {"an escape of 1 GB",
         header + longTrack(notes + Bytes{0x00, 0xF7, 0x84, 0x80, 0x80, 0x80, 0x00} + payload)},
        {"a system-exclusive event of 1.5 GB in a second track",
         header2 + chunk("MTrk", end_of_track()) +
             longTrack(notes + Bytes{0x00, 0xF0, 0x85, 0xC0, 0x80, 0x80, 0x00} + payload)},
        {"a text of 1 GB",
         header +
             longTrack(notes + Bytes{0x00, 0xFF, 0x01, 0x84, 0x80, 0x80, 0x80, 0x00} + payload)},
    };
    for (const Case &c : cases)
    {
        // The sizes confirm that the files are small. The largest is the two-track one: 14 header
        // + 12 first track + 8 chunk head + 27 notes + 7 claim + 16 payload = 84 bytes.
        ASSERT_GE(c.file.size(), 58u) << c.what;
        ASSERT_LE(c.file.size(), 84u) << c.what;
        // The guard has to exist before the read, so that its count includes what the reader
        // allocates. The 1 MiB limit leaves room for the stream and the lists but not for a
        // claimed payload.
        NoAllocGuard guard;
        Read r(c.file);
        EXPECT_LT(guard.bytes(), 1 << 20) << c.what;
        EXPECT_EQ(r.smf.statusCode(), 1003) << c.what;
        ASSERT_FALSE(r.smf.eventLists.empty()) << c.what;
        // The last list belongs to the damaged track in both layouts: the two-track format 1 file
        // has one shared list, and its first track is empty.
        EXPECT_EQ(r.smf.eventLists.back().size(), 5u) << c.what; // those before the claim stay
    }
}

TEST(StandardMidiFile, PlayableCopyHandsEventsOutInTickOrder)
{
    // Deltas add up to ticks 0, 100, 200 in the first track and 50, 150 in the second, so the
    // merged order alternates between the lists.
    Read r(file(2, 96,
                {Bytes{0x00, 0x90, 1, 1, 0x64, 0x90, 2, 2, 0x64, 0x90, 3, 3} + end_of_track(),
                 Bytes{0x32, 0x91, 4, 4, 0x64, 0x91, 5, 5} + end_of_track()}));
    ASSERT_TRUE(r.result);
    StandardMidiFile copy;
    copy.copyFrom(r.smf);
    const int expectedList[] = {0, 1, 0, 1, 0};
    const int expectedData[] = {1, 4, 2, 5, 3};
    int k = 0;
    // Each target lies one tick past the next due event, so exactly one event comes out per round
    // before nextEvent returns false.
    for (uint32_t target : {1u, 51u, 101u, 151u, 201u})
    {
        MidiFileEvent e;
        int list = -1;
        int count = 0;
        while (copy.nextEvent(target, e, list))
        {
            // Stops the test before a surplus event could index past the five expected entries.
            ASSERT_LT(k, 5);
            EXPECT_EQ(list, expectedList[k]) << target;
            EXPECT_EQ(e.data1, expectedData[k]) << target;
            ++k;
            ++count;
        }
        EXPECT_EQ(count, 1) << target;
    }
    // The cursor rests on the tick of the last event handed out, 200, and not on the last target,
    // 201.
    EXPECT_EQ(copy.position, 200u);
    // Rewinding brings the cursors of the copy back to the start, so the event at tick 0 is due
    // again.
    copy.rewind();
    MidiFileEvent e;
    int list = -1;
    ASSERT_TRUE(copy.nextEvent(1, e, list));
    EXPECT_EQ(e.data1, 1);
}

TEST(StandardMidiFile, TempoScanAndBarsFromTheTimeSignature)
{
    float bpm = 0;
    uint32_t numerator = 0, denominator = 0;
    Read late(
        file(0, 96, {Bytes{0x83, 0x60, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0} + end_of_track()}));
    // The delta 83 60 decodes to 3 x 128 + 96 = 480. A tempo that far in is not the starting
    // tempo, so the default is reported instead of its 100 BPM.
    late.smf.scanTempo(bpm, numerator, denominator);
    EXPECT_FLOAT_EQ(bpm, 120.0f); // the first tempo stands at tick 480

    // 3/4 at division 96: bars of 288 ticks.
    Read waltz(file(0, 96, {Bytes{0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8} + end_of_track(0x64)}));
    // The file stores the denominator as a power of two: 2 means 4. A bar is then 3 x 96 = 288
    // ticks, and the track's 100 ticks round up to one bar.
    waltz.smf.scanTempo(bpm, numerator, denominator);
    EXPECT_EQ(numerator, 3u);
    EXPECT_EQ(denominator, 4u);
    EXPECT_EQ(waltz.smf.length, 288u);

    // No bar at all (numerator 0, a shift of 40, a zero tempo, division 0): the defaults.
    Read broken(file(0, 0,
                     {Bytes{0x00, 0xFF, 0x58, 0x04, 0, 40, 24, 8, 0x00, 0xFF, 0x51, 0x03, 0, 0, 0} +
                      end_of_track(0x64)}));
    EXPECT_TRUE(broken.result);
    // Division 0 would make a bar of no ticks, and rounding to it would divide by zero. The reader
    // falls back to a usable bar, and the length comes out as 1536 = 4 x 384.
    EXPECT_EQ(broken.smf.length, 1536u);
    // The numerator still holds 3 from the waltz, so the 4 below shows that the scan writes its
    // defaults. A shift by 40 is undefined for a 32-bit value and a zero tempo has no BPM, so both
    // must be caught before the arithmetic.
    broken.smf.scanTempo(bpm, numerator, denominator);
    EXPECT_EQ(bpm, 120.0f);
    EXPECT_EQ(numerator, 4u);
    EXPECT_EQ(denominator, 4u);
}
