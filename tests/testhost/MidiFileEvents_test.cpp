// Standard MIDI Files played by the test host: events timed by the file's tempo map, tracks
// merged, the shipped demo phrase, and files that are missing, truncated or no MIDI file at all.
#include "tools/testhost/MidiFileEvents.h"
#include "tools/testhost/TestHost.h"
#include "tools/testhost/TestHostOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// The 14-byte header chunk: the data length is fixed at 6 and each field is big-endian. Format and
// track count fill only the low byte, so both must stay below 256. The division is split in two:
// 480 is 0x01E0 and becomes 0x01, 0xE0.
Bytes header(int format, int tracks, int ticksPerQuarter)
{
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            (unsigned char)format,
            0,
            (unsigned char)tracks,
            (unsigned char)(ticksPerQuarter >> 8),
            (unsigned char)ticksPerQuarter};
}

// A track chunk around the events, with its end-of-track event appended.
Bytes track(const Bytes &events)
{
    // The four extra bytes are the end-of-track event appended below; a reader steps to the next
    // chunk by this length, so it must count them. The 13 bytes of quarterNote give 17, written as
    // 0, 0, 0, 17.
    const size_t n = events.size() + 4;
    Bytes chunk = {'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back((unsigned char)(n >> shift));
    for (unsigned char byte : events)
        chunk.push_back(byte);
    // Delta time 0, then the end-of-track meta event with its data length of 0.
    for (unsigned char byte : {0x00, 0xff, 0x2f, 0x00})
        chunk.push_back(byte);
    return chunk;
}

// Puts the parts one after another in the order given, which serves both for chunks within a file
// and for events within a track.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        for (unsigned char byte : part)
            all.push_back(byte);
    return all;
}

// Googletest builds a new fixture for each test, so every test writes into a folder of its own
// that is deleted when it ends.
class MidiFiles : public ::testing::Test
{
protected:
    MidiFiles()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/midifile_XXXXXX";
        folder = mkdtemp(pattern);
    }
    ~MidiFiles() override { system(("rm -rf '" + folder + "'").c_str()); }

    std::string write(const std::string &name, const Bytes &bytes) const
    {
        const std::string path = folder + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before a caller opens the returned path. Writing a name again replaces the
        // earlier content, which the loops below rely on.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
        return path;
    }

    std::string folder;
};

// Middle A for one quarter note, then a controller; at 480 ticks a quarter.
const Bytes quarterNote = {0x00, 0x90, 69, 100, 0x83, 0x60, 0x80, 69, 64, 0x00, 0xb0, 7, 90};
} // namespace

TEST_F(MidiFiles, EventsAreTimedByTheTempoMapAndTracksMerged)
{
    // The three data bytes are microseconds per quarter: 0x0927C0 is 600,000.
    const Bytes slowTempo = {0x00, 0xff, 0x51, 0x03, 0x09, 0x27, 0xc0}; // 0.6 s a quarter
    const struct
    {
        const char *name;
        Bytes file;
        // The note-off delta 0x83 0x60 is 3 x 128 + 96 = 480 ticks, one quarter. That is 0.5 s or
        // 24,000 frames without a tempo event, and 0.6 s or 28,800 frames with the slow tempo.
        int64_t noteOff; // frame at 48 kHz
    } cases[] = {
        {"no tempo: 120 BPM", join({header(0, 1, 480), track(quarterNote)}), 24000},
        {"tempo in the track", join({header(0, 1, 480), track(join({slowTempo, quarterNote}))}),
         28800},
        {"tempo track and note track",
         join({header(1, 2, 480), track(slowTempo), track(quarterNote)}), 28800},
    };
    for (const auto &c : cases)
    {
        std::vector<ScheduledMidi> events;
        std::string error;
        ASSERT_TRUE(readMidiFileEvents(write("a.mid", c.file), 48000.0, events, error))
            << c.name << ": " << error;
        // An assertion rather than an expectation, because the lines below index three events.
        ASSERT_EQ(events.size(), 3u) << c.name << ": meta events are left out";
        EXPECT_EQ(events[0].frame, 0) << c.name;
        EXPECT_EQ(events[0].status, 0x90);
        EXPECT_EQ(events[0].data1, 69);
        EXPECT_EQ(events[0].data2, 100);
        EXPECT_EQ(events[1].frame, c.noteOff) << c.name;
        EXPECT_EQ(events[1].status, 0x80) << c.name << ": the note-off before the controller";
        EXPECT_EQ(events[2].frame, c.noteOff) << c.name;
        EXPECT_EQ(events[2].status, 0xb0);
        EXPECT_EQ(events[2].data2, 90);
    }

    // Running status: the second note-on and its velocity-0 release reuse the status byte.
    const Bytes running = {0x00, 0x90, 60, 90, 0x00, 64, 80, 0x81, 0x70, 60, 0, 0x00, 64, 0};
    // The delta 0x81 0x70 is 128 + 112 = 240 ticks, and the two zero deltas put the events in
    // pairs: two notes start at frame 0 and both are released at the later frame.
    std::vector<ScheduledMidi> events;
    std::string error;
    ASSERT_TRUE(readMidiFileEvents(write("r.mid", join({header(0, 1, 480), track(running)})),
                                   44100.0, events, error))
        << error;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].data1, 64);
    EXPECT_EQ(events[2].frame, 11025) << "240 ticks: an eighth, 0.25 s at 120 BPM";
    EXPECT_EQ(events[2].data2, 0);
}

TEST_F(MidiFiles, ANoteShorterThanAFrameIsReleasedAfterItStartsRatherThanLeftHanging)
{
    // At 30,000 ticks a quarter and 120 BPM a tick is 0.8 frames at 48 kHz: ticks 2 and 3 (frames
    // 1.6 and 2.4) both round to frame 2. A note-off put before its own note-on there would leave
    // the note sounding; at one tick, note-offs still come first.
    const Bytes shortNote = {0x02, 0x90, 69,   100,  0x01, 0x80, 69,   64,   0x00, 0x90,
                             72,   100,  0x00, 0x80, 71,   64,   0x01, 0x80, 72,   64};
    // The deltas 2, 1, 0, 0, 1 put the start of 69 at tick 2, its release, the start of 72 and the
    // release of 71 at tick 3, and the release of 72 at tick 4, which is 3.2 frames and rounds to
    // 3.
    std::vector<ScheduledMidi> events;
    std::string error;
    ASSERT_TRUE(readMidiFileEvents(write("s.mid", join({header(0, 1, 30000), track(shortNote)})),
                                   48000.0, events, error))
        << error;
    // Merging with an empty list must not reorder anything, so the same expectations are run on
    // the events as read and as merged.
    const std::vector<ScheduledMidi> merged = mergeEvents({}, events);
    for (const std::vector<ScheduledMidi> *list :
         std::initializer_list<const std::vector<ScheduledMidi> *>{&events, &merged})
    {
        ASSERT_EQ(list->size(), 5u);
        const struct
        {
            // The release of 71 moves ahead of the start of 72, which precedes it in the file at
            // the same tick, while the release of 69 stays behind its own start from the tick
            // before.
            int64_t frame;
            unsigned char status, note;
        } expected[] = {{2, 0x90, 69}, {2, 0x80, 69}, {2, 0x80, 71}, {2, 0x90, 72}, {3, 0x80, 72}};
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ((*list)[i].frame, expected[i].frame) << i;
            EXPECT_EQ((*list)[i].status, expected[i].status) << i;
            EXPECT_EQ((*list)[i].data1, expected[i].note) << i;
        }
    }
}

TEST_F(MidiFiles, MissingUnreadableTruncatedOrForeignFilesAreRefusedWithAMessage)
{
    const Bytes good = join({header(0, 1, 480), track(quarterNote)});
    // The whole file is 14 + 8 + 17 = 39 bytes. Without the last five, the track still announces
    // 17 bytes but only 12 follow.
    const Bytes truncated(good.begin(), good.end() - 5);
    // Ten bytes keep the "MThd" mark but end inside the 14-byte header.
    const Bytes headerOnly(good.begin(), good.begin() + 10);
    const Bytes shortTrack = join({header(0, 2, 480), track(quarterNote)}); // one track of two
    const std::string text = "this is a text file, not music";
    const Bytes empty, foreign(text.begin(), text.end());
    const struct
    {
        const char *name;
        const Bytes *bytes; // null: the file does not exist, or the name is a folder's
        const char *message;
    } cases[] = {
        {"missing", nullptr, "cannot open MIDI file"},
        {"a folder", nullptr, "cannot read MIDI file"},
        {"empty", &empty, "is not a Standard MIDI File, or it is truncated"},
        {"text", &foreign, "is not a Standard MIDI File"},
        {"cut in its header", &headerOnly, "is not a Standard MIDI File"},
        {"cut in its track", &truncated, "truncated"},
        {"a track short", &shortTrack, "truncated"},
    };
    for (const auto &c : cases)
    {
        // The two cases without bytes are told apart by name: one passes the test's own folder as
        // the file, the other a path that is never written.
        const std::string path = c.bytes != nullptr                ? write(c.name, *c.bytes)
                                 : strcmp(c.name, "a folder") == 0 ? folder
                                                                   : folder + "/no such file.mid";
        // The list starts with one event, so finding it empty afterwards proves that a refused
        // read clears it.
        std::vector<ScheduledMidi> events = {{1, 0x90, 1, 1}};
        std::string error;
        EXPECT_FALSE(readMidiFileEvents(path, 48000.0, events, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(events.empty()) << c.name;

        // The host refuses it before loading anything, with the message and exit status 1.
        TestHostOptions options;
        std::string parseError;
        // Parsing must succeed even for these paths; the file is judged only when the host runs.
        ASSERT_TRUE(
            parseTestHostOptions({QEL_FIXTURE_PLUGIN, "--midi", path}, options, parseError));
        std::ostringstream out, err;
        EXPECT_EQ(runTestHost(options, out, err), 1) << c.name;
        // The whole error output is compared, so the host may add only its prefix and the newline
        // to the reader's message.
        EXPECT_EQ(err.str(), "testhost: " + error + "\n") << c.name;
    }
}

TEST_F(MidiFiles, FileWithoutNotesRendersSilenceAndNotesBesideItPlay)
{
    // A tempo event alone: 0x07A120 is 500,000 microseconds a quarter, or 120 BPM.
    const Bytes onlyMeta = {0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20};
    const std::string path = write("quiet.mid", join({header(0, 1, 96), track(onlyMeta)}));
    // The first pass has no notes at all. In the second, the listed note sounds from 0.1 s to 0.3
    // s, inside the half second rendered, at 0.25 x 127 / 127 x the default gain of 0.5 = 0.125.
    for (const char *notes : {"", "0.1:69:127:0.2"})
    {
        TestHostOptions options;
        std::string parseError;
        ASSERT_TRUE(parseTestHostOptions(
            {QEL_FIXTURE_PLUGIN, "--midi", path, "--notes", notes, "--duration", "0.5"}, options,
            parseError))
            << parseError;
        std::ostringstream out, err;
        ASSERT_EQ(runTestHost(options, out, err), 0) << err.str();
        if (*notes == '\0')
            EXPECT_NE(out.str().find("channel 1: peak 0.000000 (-inf dBFS)"), std::string::npos)
                << out.str();
        else
            EXPECT_NE(out.str().find("channel 1: peak 0.125"), std::string::npos) << out.str();
    }
}

TEST(DemoPhrase, ShippedFileHoldsFourChordsAndAMelody)
{
    std::vector<ScheduledMidi> events;
    std::string error;
    ASSERT_TRUE(
        readMidiFileEvents(std::string(QEL_SOURCE_DIR) + "/tools/testhost/phrases/demo_phrase.mid",
                           48000.0, events, error))
        << error;
    int ons = 0, offs = 0;
    int64_t last = 0;
    for (const ScheduledMidi &e : events)
    {
        // Each comparison adds 0 or 1. A note-on of velocity 0 would count on neither side, so the
        // totals also demand that releases are stored as status 0x80.
        ons += e.status == 0x90 && e.data2 > 0;
        offs += e.status == 0x80;
        last = e.frame;
    }
    EXPECT_EQ(ons, 24) << "four chords of four notes and eight melody notes";
    EXPECT_EQ(offs, 24);
    EXPECT_EQ(events.front().frame, 0);
    // 5.7 s is 9.5 beats of 0.6 s. Taking the final element as the latest event relies on the list
    // being in time order.
    EXPECT_NEAR((double)last / 48000.0, 5.7, 0.05) << "at 100 BPM, 0.6 s a beat";
}
