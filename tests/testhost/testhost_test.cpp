// The command-line test host: note lists, options, WAV output, levels, and whole runs against the
// test plug-in (in-process and as the installed program).
#include "tests/support/CommandOutput.h"
#include "tools/testhost/Levels.h"
#include "tools/testhost/NoteList.h"
#include "tools/testhost/TestHost.h"
#include "tools/testhost/TestHostOptions.h"
#include "tools/testhost/wav_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Owns a fresh folder for one test and deletes it with all its files at the end of the scope, also
// when a failed assertion leaves the test early.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/testhost_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string &name) const { return path + "/" + name; }

private:
    std::string path;
};

// A file that cannot be opened gives an empty vector, which the callers' size checks then report.
std::vector<unsigned char> readBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>());
}

// Reads an unsigned little-endian number of up to four bytes: 0x44, 0xAC gives 44100. at() throws
// past the end, so a file that is too short fails the test instead of being read out of bounds.
uint32_t le(const std::vector<unsigned char> &b, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    return value;
}

int32_t sample24(const std::vector<unsigned char> &b, size_t at)
{
    const uint32_t raw = le(b, at, 3);
    // Bit 23 is the sign of a 24-bit sample and is copied into the top byte: 0x800000 becomes
    // 0xFF800000, which is -8388608.
    return (raw & 0x800000) != 0 ? static_cast<int32_t>(raw | 0xff000000u)
                                 : static_cast<int32_t>(raw);
}

// The number printed after the marker, or -1 when the marker is missing.
double numberAfter(const std::string &out, const std::string &marker)
{
    const size_t at = out.find(marker);
    // Only the first occurrence counts, so a marker that every channel prints yields channel 1.
    // Peaks and levels read this way are not negative, which keeps -1 distinct.
    return at == std::string::npos ? -1.0 : strtod(out.c_str() + at + marker.size(), nullptr);
}

// Runs the host inside the test process. Refused options give 2 and a failed run gives 1, so a
// test that expects 1 also proves that its arguments were parsed. After a 2, `out` still holds the
// text of an earlier call.
int run(const std::vector<std::string> &args, std::string &out, std::string &err)
{
    TestHostOptions options;
    if (!parseTestHostOptions(args, options, err))
        return 2;
    std::ostringstream outStream, errStream;
    const int code = runTestHost(options, outStream, errStream);
    out = outStream.str();
    err = errStream.str();
    return code;
}
} // namespace

TEST(NoteList, ParsesEntriesAndRefusesMalformedOnes)
{
    std::vector<Note> notes;
    std::string error;
    ASSERT_TRUE(parseNoteList("0:60:100:1.0,0.5:64:90:1.25", notes, error));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].start, 0.5);
    EXPECT_EQ(notes[1].note, 64);
    EXPECT_EQ(notes[1].velocity, 90);
    EXPECT_EQ(notes[1].duration, 1.25);
    // An empty text is a valid list, and it must clear the two notes left from the call before.
    EXPECT_TRUE(parseNoteList("", notes, error));
    EXPECT_TRUE(notes.empty());

    // Wrong field counts, notes and velocities out of range, a negative start, a duration of zero
    // or NaN, text for a number, a trailing comma, a decimal comma and a fractional note. The
    // trailing comma follows a valid entry, which must not be left in the list.
    for (const char *bad : {"0:60:100", "0:60:100:1:5", "0:128:100:1", "0:60:0:1", "0:60:128:1",
                            "-1:60:100:1", "0:60:100:0", "0:60:100:nan", "x:60:100:1",
                            "0:60:100:1,", "0,5:60:100:1", "0:60.5:100:1"})
    {
        EXPECT_FALSE(parseNoteList(bad, notes, error)) << bad;
        EXPECT_TRUE(notes.empty()) << bad;
    }
}

TEST(NoteList, SchedulesNoteOffsBeforeNoteOnsAtOneFrame)
{
    // The notes are given out of order. At 1000 Hz, note 60 ends at frame 500, just where note 64
    // starts, so both the sorting and the order within one frame are tested.
    const std::vector<ScheduledMidi> events =
        scheduleNotes({{0.5, 64, 90, 0.5}, {0.0, 60, 100, 0.5}}, 1000.0);
    ASSERT_EQ(events.size(), 4u);
    const int64_t frames[] = {0, 500, 500, 1000};
    const unsigned char status[] = {0x90, 0x80, 0x90, 0x80};
    const unsigned char notes[] = {60, 60, 64, 64};
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].frame, frames[i]) << i;
        EXPECT_EQ(events[i].status, status[i]) << i;
        EXPECT_EQ(events[i].data1, notes[i]) << i;
    }
}

TEST(TestHostOptions, RefusesBadArguments)
{
    TestHostOptions options;
    std::string error;
    // The first two have no plug-in path and the last has two; the others have a missing or bad
    // value or an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--duration", "1"},
        {"p.so", "--rate", "fast"},
        {"p.so", "--rate"},
        {"p.so", "--block", "0"},
        {"p.so", "--set", "1"},
        {"p.so", "--set", "1=1.5"},
        {"p.so", "--set", "-1=0.5"},
        {"p.so", "--format", "mp3"},
        {"p.so", "--notes", "0:60"},
        {"p.so", "--loud"},
        {"p.so", "q.so"},
    };
    for (const auto &args : bad)
    {
        // Cleared each time, so that a message left by the previous case cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(parseTestHostOptions(args, options, error)) << args.size();
        EXPECT_FALSE(error.empty());
    }
    // No file p.so is needed, since parsing does not open the plug-in.
    ASSERT_TRUE(parseTestHostOptions(
        {"p.so", "--set", "1=0.25", "--format", "24", "--duration", "0.5", "--realtime"}, options,
        error));
    EXPECT_EQ(options.parameters, (std::vector<std::pair<int, float>>{{1, 0.25f}}));
    EXPECT_EQ(options.format, WavFormat::Pcm24);
    EXPECT_EQ(options.duration, 0.5);
    EXPECT_TRUE(options.realtime);
}

TEST(WavOutput, FloatFileHoldsTheSamplesExactly)
{
    TempDir dir;
    // Values beyond full scale and a very small one: the float format must neither clip nor round
    // them.
    const std::vector<std::vector<float>> channels = {{0.5f, -0.25f, 1.5f}, {0.0f, 1e-7f, -2.0f}};
    const std::string path = dir.file("f.wav");
    ASSERT_TRUE(writeWavFile(path, channels, 44100, WavFormat::Float32));
    const std::vector<unsigned char> b = readBytes(path);
    // The header is 12 bytes of RIFF, 26 of format chunk, 12 of fact chunk and 8 of data chunk
    // header. The samples are 3 frames x 2 channels x 4 bytes.
    ASSERT_EQ(b.size(), 58u + 24u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own mark and size field: 82 - 8 = 74.
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(b, 16, 4), 18u); // format chunk size
    EXPECT_EQ(le(b, 20, 2), 3u);  // IEEE float
    EXPECT_EQ(le(b, 22, 2), 2u);
    EXPECT_EQ(le(b, 24, 4), 44100u);
    EXPECT_EQ(le(b, 28, 4), 44100u * 8);
    EXPECT_EQ(le(b, 32, 2), 8u);
    EXPECT_EQ(le(b, 34, 2), 32u);
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), "fact");
    // The fact chunk counts frames, not single samples, so two channels of three samples give 3.
    EXPECT_EQ(le(b, 46, 4), 3u);
    EXPECT_EQ(std::string(b.begin() + 50, b.begin() + 54), "data");
    EXPECT_EQ(le(b, 54, 4), 24u);
    for (size_t i = 0; i < 3; ++i)
        for (size_t c = 0; c < 2; ++c)
        {
            // The channels are interleaved: frame 1 of the first channel lies at 58 + 2 x 4 = 66.
            // The bits are then copied into a float unchanged, so the comparison can be exact.
            const uint32_t word = le(b, 58 + (i * 2 + c) * 4, 4);
            float value;
            memcpy(&value, &word, sizeof value);
            EXPECT_EQ(value, channels[c][i]) << i << " " << c;
        }
}

TEST(WavOutput, Pcm24FileClampsAndTruncates)
{
    TempDir dir;
    const std::vector<float> samples = {1.0f,  -1.0f, 1.5f, -2.0f, 0.5f,
                                        -0.5f, 0.0f,  NAN,  1e-7f, -0.999999f};
    // Full scale is 8388608, one more than the largest positive sample, so 1.0 is clamped to
    // 8388607 while -1.0 fits. Fractions are cut toward zero: 1e-7 scales to 0.84 and gives 0, and
    // -0.999999 scales to about -8388599.5 and gives -8388599. NaN comes out as the lowest value.
    const int32_t expected[] = {8388607,  -8388608, 8388607,  -8388608, 4194304,
                                -4194304, 0,        -8388608, 0,        -8388599};
    const std::string path = dir.file("p.wav");
    ASSERT_TRUE(writeWavFile(path, {samples}, 48000, WavFormat::Pcm24));
    const std::vector<unsigned char> b = readBytes(path);
    // For integer samples the format chunk has 16 data bytes and there is no fact chunk: 12 + 24 +
    // 8 = 44.
    ASSERT_EQ(b.size(), 44u + 3u * samples.size());
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(le(b, 16, 4), 16u);
    EXPECT_EQ(le(b, 20, 2), 1u); // integer PCM
    EXPECT_EQ(le(b, 22, 2), 1u);
    EXPECT_EQ(le(b, 28, 4), 48000u * 3);
    EXPECT_EQ(le(b, 32, 2), 3u);
    EXPECT_EQ(le(b, 34, 2), 24u);
    EXPECT_EQ(le(b, 40, 4), 3u * samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(sample24(b, 44 + 3 * i), expected[i]) << i;
    // The writer does not create folders; a path inside a missing one must be reported as a
    // failure.
    EXPECT_FALSE(writeWavFile(dir.file("missing/p.wav"), {samples}, 48000, WavFormat::Pcm24));
}

TEST(Levels, PeakAndRmsPerChannel)
{
    // One period is 48 samples, so the second holds exactly 1000 periods and sample 12 falls on
    // the crest. Peak and RMS therefore match the ideal sine closely. The second channel is
    // shorter, which shows that each one is measured over its own length.
    std::vector<float> sine(48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    const std::vector<ChannelLevel> levels = measureLevels({sine, std::vector<float>(100)});
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(levels[0].peak, 0.5f, 1e-6f);
    EXPECT_NEAR(levels[0].rms, 0.5 / std::sqrt(2.0), 1e-6);
    EXPECT_EQ(levels[1].peak, 0.0f);
    // 20 x log10(0.5) is -6.02 and 20 x log10(0.25) is -12.04; a level of zero is shown as "-inf".
    EXPECT_EQ(levelText(1, {0.5f, 0.25}), "channel 1: peak 0.500000 (-6.02 dBFS), rms 0.250000 "
                                          "(-12.04 dBFS)");
    EXPECT_EQ(levelText(2, levels[1]),
              "channel 2: peak 0.000000 (-inf dBFS), rms 0.000000 (-inf dBFS)");
}

TEST(TestHost, RendersNotesToWavAndSavesAndRestoresTheChunk)
{
    TempDir dir;
    std::string out, err;
    ASSERT_EQ(
        run({QEL_FIXTURE_PLUGIN, "--notes", "0:69:127:0.5", "--duration", "1", "--set", "0=1",
             "--out", dir.file("a.wav"), "--format", "24", "--save-chunk", dir.file("a.chunk")},
            out, err),
        0)
        << err;
    // One 440 Hz sine of amplitude 0.25 for half of the second.
    EXPECT_NE(out.find("id 'FxSn'"), std::string::npos) << out;
    EXPECT_NE(out.find("rendered 48000 frames at 48000 Hz"), std::string::npos) << out;
    EXPECT_NEAR(numberAfter(out, "channel 1: peak "), 0.25, 1e-5) << out;
    EXPECT_NEAR(numberAfter(out, "channel 2: peak "), 0.25, 1e-5) << out;
    // The sine has an RMS of 0.25 / sqrt(2) while it sounds. Silence in the other half of the
    // second divides that by sqrt(2) again, giving 0.125.
    EXPECT_NEAR(numberAfter(out, "dBFS), rms "), 0.125, 1e-4) << out;
    const std::vector<unsigned char> wav = readBytes(dir.file("a.wav"));
    ASSERT_EQ(wav.size(), 44u + 48000u * 2 * 3);
    // A frame takes 6 bytes, two channels of 3, and 47999 is the last frame.
    EXPECT_EQ(sample24(wav, 44 + 6 * 47999), 0); // silent after the note
    // The plug-in's chunk is three 4-byte fields, stored without anything added.
    EXPECT_EQ(readBytes(dir.file("a.chunk")).size(), 12u);

    // A newly loaded plug-in starts with a gain of 0.5, so the value 1 below can only come from
    // the chunk. The duration of 0 also checks that a run without sound still prints its levels.
    ASSERT_EQ(run({QEL_FIXTURE_PLUGIN, "--load-chunk", dir.file("a.chunk"), "--list-params",
                   "--duration", "0"},
                  out, err),
              0)
        << err;
    EXPECT_NE(out.find("0 \"Gain\": value 1, display \"0.0\", label \"dB\""), std::string::npos)
        << out;
    EXPECT_NE(out.find("channel 1: peak 0.000000 (-inf dBFS)"), std::string::npos) << out;

    // Three failures after parsing: a plug-in that does not exist, a parameter index beyond the
    // plug-in's two, and a missing chunk file.
    EXPECT_EQ(run({dir.file("none.so")}, out, err), 1);
    EXPECT_NE(err.find("testhost:"), std::string::npos);
    EXPECT_EQ(run({QEL_FIXTURE_PLUGIN, "--set", "7=0.5"}, out, err), 1);
    EXPECT_EQ(run({QEL_FIXTURE_PLUGIN, "--load-chunk", dir.file("none.chunk")}, out, err), 1);
}

TEST(TestHost, ProgramRunsFromTheCommandLine)
{
    TempDir dir;
    // The paths are quoted for the shell, and the error output is joined to the normal output so
    // that a failed run shows its reason in the test's message.
    const std::string command = std::string("'") + QEL_TESTHOST + "' '" + QEL_FIXTURE_PLUGIN +
                                "' --notes 0:60:100:0.2 --duration 0.3 --out '" +
                                dir.file("c.wav") + "' 2>&1";
    CommandOutput run = runCommand(command);
    std::string out = run.printed;
    EXPECT_EQ(run.status, 0) << out;
    // Velocity 100 at the default gain of 0.5: 0.25 x 100 / 127 x 0.5.
    EXPECT_NEAR(numberAfter(out, "channel 2: peak "), 0.25 * 100.0 / 127.0 * 0.5, 1e-4) << out;
    // Without --format the file holds floats, hence the 58-byte header; 0.3 s at 48 kHz is 14400
    // frames of 8 bytes.
    EXPECT_EQ(readBytes(dir.file("c.wav")).size(), 58u + 14400u * 8);

    // Help needs no plug-in path and counts as success.
    run = runCommand(std::string("'") + QEL_TESTHOST + "' --help");
    out = run.printed;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(out.find("start:note:velocity:duration"), std::string::npos);
}
