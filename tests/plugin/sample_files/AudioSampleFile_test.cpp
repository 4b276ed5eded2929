#include "plugin/sample_files/AudioSampleFile.h"
#include "tests/plugin/sample_files/SampleFileFixtures.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{

template <typename T>
class AudioSampleFileTyped : public ::testing::Test
{
protected:
    ScratchFolder scratch;
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(AudioSampleFileTyped, SampleTypes);

struct GoldenCase
{
    const char *name;
    SampleFileType format;
    uint32_t rate;
    int bits;
    std::vector<std::vector<double>> written;
    Bytes expected;
    std::vector<std::vector<double>> readBack; // the stored integers over their full scale
};

std::vector<GoldenCase> goldenCases()
{
    return {
        {"stereo 16-bit WAV: halves truncate, over-range and NaN clamp",
         SampleFileType::Wave,
         44100,
         16,
         {{0.5, -1.0}, {1.5, NAN}},
         concat({text("RIFF"), hex("2C000000"), text("WAVE"), text("fmt "),
                 hex("10000000 0100 0200"), hex("44AC0000 10B10200 0400 1000"), text("data"),
                 hex("08000000"), hex("FF3F FF7F 0180 0180")}),
         {{16383 / 32768.0, -32767 / 32768.0}, {32767 / 32768.0, -32767 / 32768.0}}},
        {"mono 8-bit WAV of odd length: no pad byte, odd RIFF size",
         SampleFileType::Wave,
         22050,
         8,
         {{-1.0, 0.0, 1.0}},
         concat({text("RIFF"), hex("27000000"), text("WAVE"), text("fmt "),
                 hex("10000000 0100 0100"), hex("22560000 22560000 0100 0800"), text("data"),
                 hex("03000000"), hex("00 7F FF")}),
         {{-1.0, -1 / 128.0, 127 / 128.0}}},
        {"mono 24-bit WAV: full scale limits at both ends",
         SampleFileType::Wave,
         48000,
         24,
         {{1.0, -1.0, 1.5, -2.0}},
         concat({text("RIFF"), hex("30000000"), text("WAVE"), text("fmt "),
                 hex("10000000 0100 0100"), hex("80BB0000 80320200 0300 1800"), text("data"),
                 hex("0C000000"), hex("FFFF7F 000080 FFFF7F 000080")}),
         {{8388607 / 8388608.0, -1.0, 8388607 / 8388608.0, -1.0}}},
        {"stereo 24-bit AIFF at 44100 Hz",
         SampleFileType::Aiff,
         44100,
         24,
         {{1.0, -0.5}, {-2.0, 0.25}},
         concat({text("FORM"), hex("0000003A"), text("AIFF"), text("COMM"), hex("00000012 0002"),
                 hex("00000002 0018 400EAC44000000000000"), text("SSND"), hex("00000014"),
                 hex("00000000 00000000"), hex("7FFFFF 800000 C00000 200000")}),
         {{8388607 / 8388608.0, -0.5}, {-1.0, 0.25}}},
        {"mono 8-bit AIFF: signed bytes",
         SampleFileType::Aiff,
         8000,
         8,
         {{-1.0, 0.0, 1.0}},
         concat({text("FORM"), hex("00000031"), text("AIFF"), text("COMM"), hex("00000012 0001"),
                 hex("00000003 0008 400BFA00000000000000"), text("SSND"), hex("0000000B"),
                 hex("00000000 00000000"), hex("80 FF 7F")}),
         {{-1.0, -1 / 128.0, 127 / 128.0}}},
        {"mono 16-bit AIFF at 96000 Hz",
         SampleFileType::Aiff,
         96000,
         16,
         {{1.0, -1.0}},
         concat({text("FORM"), hex("00000032"), text("AIFF"), text("COMM"), hex("00000012 0001"),
                 hex("00000002 0010 400FBB80000000000000"), text("SSND"), hex("0000000C"),
                 hex("00000000 00000000"), hex("7FFF 8001")}),
         {{32767 / 32768.0, -32767 / 32768.0}}},
    };
}

template <typename T>
std::vector<std::vector<T>> asBuffer(const std::vector<std::vector<double>> &values)
{
    std::vector<std::vector<T>> out;
    for (const auto &channel : values)
        out.emplace_back(channel.begin(), channel.end());
    return out;
}

} // namespace

TYPED_TEST(AudioSampleFileTyped, GoldenFilesAreWrittenByteForByteAndReadBack)
{
    for (const GoldenCase &c : goldenCases())
    {
        AudioSampleFile<TypeParam> file;
        file.setSampleRate(c.rate);
        file.setBitDepth(c.bits);
        ASSERT_TRUE(file.setAudioBuffer(asBuffer<TypeParam>(c.written))) << c.name;
        const std::string path = this->scratch.path("golden");
        ASSERT_TRUE(file.save(path, c.format)) << c.name;
        EXPECT_EQ(readFile(path), c.expected) << c.name;

        AudioSampleFile<TypeParam> loaded;
        ASSERT_TRUE(loaded.load(path)) << c.name;
        EXPECT_EQ(loaded.getFileType(), c.format) << c.name;
        EXPECT_EQ(loaded.getSampleRate(), c.rate) << c.name;
        EXPECT_EQ(loaded.getBitDepth(), c.bits) << c.name;
        EXPECT_EQ(loaded.samples, asBuffer<TypeParam>(c.readBack)) << c.name;
    }
}

TYPED_TEST(AudioSampleFileTyped, FileLengthsFollowTheHeaderSizes)
{
    AudioSampleFile<TypeParam> file;
    file.setBufferSize(2, 1000);
    file.samples[0][999] = TypeParam(0.25);
    const std::string wav = this->scratch.path("long.wav"), aiff = this->scratch.path("long.aiff");
    ASSERT_TRUE(file.saveWave(wav)); // 44100 Hz, 16 bits by default
    EXPECT_EQ(readFile(wav).size(), 44u + 4u * 1000u);
    file.setBitDepth(24);
    ASSERT_TRUE(file.saveAiff(aiff));
    EXPECT_EQ(readFile(aiff).size(), 54u + 6u * 1000u);

    AudioSampleFile<TypeParam> loaded;
    ASSERT_TRUE(loaded.load(aiff));
    EXPECT_TRUE(loaded.isStereo());
    EXPECT_EQ(loaded.getNumSamplesPerChannel(), 1000);
    EXPECT_EQ(loaded.getSampleRate(), 44100u);
    EXPECT_EQ(loaded.getBitDepth(), 24);
    EXPECT_EQ(loaded.samples[0][999], TypeParam(0.25));
    EXPECT_EQ(loaded.samples[1][999], TypeParam(0));
}

TYPED_TEST(AudioSampleFileTyped, IntegersReadAtFullScale)
{
    struct ReadCase
    {
        const char *name;
        Bytes file;
        std::vector<double> expected;
    };
    const std::vector<ReadCase> cases = {
        {"8-bit WAV is offset binary",
         wavFile(1, 44100, 8, hex("00 80 FF 7F")),
         {-1.0, 0.0, 127 / 128.0, -1 / 128.0}},
        {"16-bit WAV, little-endian",
         wavFile(1, 44100, 16, hex("0080 FF7F 0100 FFFF")),
         {-1.0, 32767 / 32768.0, 1 / 32768.0, -1 / 32768.0}},
        {"24-bit WAV sign from the top byte",
         wavFile(1, 44100, 24, hex("000080 FFFF7F FFFFFF")),
         {-1.0, 8388607 / 8388608.0, -1 / 8388608.0}},
        {"8-bit AIFF is two's complement",
         aiffFile(1, 4, 8, hex("80 00 7F FF")),
         {-1.0, 0.0, 127 / 128.0, -1 / 128.0}},
        {"16-bit AIFF, big-endian", aiffFile(1, 2, 16, hex("8000 7FFF")), {-1.0, 32767 / 32768.0}},
        {"24-bit AIFF sign from the top byte",
         aiffFile(1, 3, 24, hex("800000 7FFFFF FFFFFF")),
         {-1.0, 8388607 / 8388608.0, -1 / 8388608.0}},
        {"stereo WAV interleaves frames",
         wavFile(2, 44100, 16, hex("0040 00C0 0020 00E0")),
         {0.5, 0.25}},
    };
    for (const ReadCase &c : cases)
    {
        const std::string path = this->scratch.path("read");
        writeFile(path, c.file);
        AudioSampleFile<TypeParam> file;
        ASSERT_TRUE(file.load(path)) << c.name;
        EXPECT_EQ(file.samples[0], std::vector<TypeParam>(c.expected.begin(), c.expected.end()))
            << c.name;
    }
    AudioSampleFile<TypeParam> stereo;
    ASSERT_TRUE(stereo.load(this->scratch.path("read")));
    EXPECT_EQ(stereo.samples[1], (std::vector<TypeParam>{TypeParam(-0.5), TypeParam(-0.25)}));
}

TYPED_TEST(AudioSampleFileTyped, EveryTableRateRoundTripsThroughAiff)
{
    for (uint32_t rate :
         {8000u, 11025u, 16000u, 22050u, 32000u, 37800u, 44056u, 44100u, 47250u, 48000u, 50000u,
          50400u, 88200u, 96000u, 176400u, 192000u, 352800u, 2822400u, 5644800u})
    {
        AudioSampleFile<TypeParam> file;
        file.setSampleRate(rate);
        const std::string path = this->scratch.path("rate.aiff");
        ASSERT_TRUE(file.saveAiff(path)) << rate;
        AudioSampleFile<TypeParam> loaded;
        ASSERT_TRUE(loaded.load(path)) << rate;
        EXPECT_EQ(loaded.getSampleRate(), rate);
    }
}

TYPED_TEST(AudioSampleFileTyped, ChunkIdsAreFoundAnywhereInTheBytes)
{
    // A "data" inside an earlier chunk is taken as the data chunk: its two bytes are the sample.
    const Bytes list = concat({text("LIST"), le(10, 4), text("data"), le(2, 4), hex("0040")});
    Bytes file = wavFile(1, 44100, 16, hex("00C0"));
    file.insert(file.begin() + 36, list.begin(), list.end());
    const std::string path = this->scratch.path("early_data.wav");
    writeFile(path, file);
    AudioSampleFile<TypeParam> loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.samples, (std::vector<std::vector<TypeParam>>{{TypeParam(0.5)}}));
}

TYPED_TEST(AudioSampleFileTyped, AiffOffsetShiftsTheSamplesButIsNotCounted)
{
    // Two padding bytes before the samples; the chunk size counts only the 8 fixed bytes and data.
    Bytes shifted = aiffFile(1, 1, 16, hex("AAAA 4000"));
    shifted = patched(shifted, 4, be(46 + 2, 4));
    shifted = patched(shifted, 42, be(8 + 2, 4)); // the data alone
    shifted = patched(shifted, 46, be(2, 4));     // offset
    const std::string path = this->scratch.path("offset.aiff");
    writeFile(path, shifted);
    AudioSampleFile<TypeParam> loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.samples, (std::vector<std::vector<TypeParam>>{{TypeParam(0.5)}}));

    writeFile(path, patched(shifted, 42, be(8 + 4, 4))); // counts the offset bytes too
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(loaded.load(path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ERROR: the metadatafor this file doesn't seem right\n");
}

TYPED_TEST(AudioSampleFileTyped, FailedSavesLeaveTheFileAlone)
{
    const std::string path = this->scratch.path("existing");
    writeFile(path, text("keep me"));
    AudioSampleFile<TypeParam> file;
    file.setBufferSize(2, 4);

    file.setSampleRate(24000); // not an AIFF rate
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(file.saveAiff(path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ERROR: couldn't save file to " + path + "\n");
    const std::string fresh = this->scratch.path("fresh.aiff");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(file.save(fresh, SampleFileType::Aiff));
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fileExists(fresh));

    file.setSampleRate(44100);
    for (int bits : {12, 32, 0, -8})
    {
        file.setBitDepth(bits);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(file.saveWave(path)) << bits;
        EXPECT_FALSE(file.saveAiff(path)) << bits;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << bits;
    }
    file.setBitDepth(16);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(file.save(path, SampleFileType::Unloaded));
    EXPECT_FALSE(file.save(path, SampleFileType::Error));
    EXPECT_FALSE(file.saveWave(this->scratch.path("no/such/folder.wav")));
    EXPECT_FALSE(file.saveWave(path + std::string(1, '\0') + "elsewhere"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(readFile(path), text("keep me"));
}

TYPED_TEST(AudioSampleFileTyped, WriteErrorsAreFailures)
{
    AudioSampleFile<TypeParam> file;
    file.setBufferSize(2, 100000);
    EXPECT_FALSE(file.saveWave("/dev/full"));
    EXPECT_FALSE(file.saveAiff("/dev/full"));
}

TYPED_TEST(AudioSampleFileTyped, EmptyBuffersWriteAtAnyDepth)
{
    AudioSampleFile<TypeParam> file;
    file.setNumChannels(0);
    file.setBitDepth(12);
    const std::string path = this->scratch.path("empty.wav");
    ASSERT_TRUE(file.saveWave(path));
    EXPECT_EQ(readFile(path), concat({text("RIFF"), hex("24000000"), text("WAVE"), text("fmt "),
                                      hex("10000000 0100 0000 44AC0000 00000000 0000 0C00"),
                                      text("data"), hex("00000000")}));
}

TYPED_TEST(AudioSampleFileTyped, BufferOperationsKeepChannelsAligned)
{
    using Buffer = std::vector<std::vector<TypeParam>>;
    AudioSampleFile<TypeParam> file;
    EXPECT_EQ(file.getSampleRate(), 44100u);
    EXPECT_EQ(file.getBitDepth(), 16);
    EXPECT_EQ(file.getFileType(), SampleFileType::Unloaded);
    EXPECT_TRUE(file.isMono());
    EXPECT_EQ(file.getNumSamplesPerChannel(), 0);

    EXPECT_FALSE(file.setAudioBuffer(Buffer{}));
    EXPECT_EQ(file.samples, Buffer(1));

    // A buffer channel shorter than channel 0 is padded with silence, never read past its end.
    ASSERT_TRUE(file.setAudioBuffer(Buffer{{1, 2, 3}, {4}}));
    EXPECT_EQ(file.samples, (Buffer{{1, 2, 3}, {4, 0, 0}}));
    ASSERT_TRUE(file.setAudioBuffer(file.samples));
    EXPECT_EQ(file.samples, (Buffer{{1, 2, 3}, {4, 0, 0}}));

    file.setSamplesPerChannel(100);
    file.setNumChannels(3);
    EXPECT_EQ(file.getNumChannels(), 3);
    EXPECT_EQ(file.samples[2], std::vector<TypeParam>(100, 0));
    EXPECT_EQ(file.samples[0][2], 3);
    EXPECT_EQ(file.samples[0][3], 0);

    file.setSamplesPerChannel(2);
    EXPECT_EQ(file.samples, (Buffer{{1, 2}, {4, 0}, {0, 0}}));
    file.setBufferSize(1, 4);
    EXPECT_EQ(file.samples, (Buffer{{1, 2, 0, 0}}));

    // Negative counts give none rather than an enormous allocation.
    file.setSamplesPerChannel(-1);
    EXPECT_EQ(file.samples, (Buffer{{}}));
    file.setBufferSize(-5, -5);
    EXPECT_EQ(file.getNumChannels(), 0);
    EXPECT_EQ(file.getNumSamplesPerChannel(), 0);
    file.setNumChannels(-1);
    EXPECT_EQ(file.getNumChannels(), 0);
}

TYPED_TEST(AudioSampleFileTyped, LengthAndSummary)
{
    AudioSampleFile<TypeParam> file;
    file.setBufferSize(2, 22050);
    EXPECT_EQ(file.getLengthInSeconds(), 0.5);
    file.setBitDepth(24);
    ::testing::internal::CaptureStdout();
    file.printSummary();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "|======================================|\n"
              "Num Channels: 2\n"
              "Num Samples Per Channel: 22050\n"
              "Sample Rate: 44100\n"
              "Bit Depth: 24\n"
              "Length in Seconds: 0.5\n"
              "|======================================|\n");

    file.setSampleRate(0);
    EXPECT_TRUE(isinf(file.getLengthInSeconds()));
    file.setSamplesPerChannel(0);
    EXPECT_TRUE(isnan(file.getLengthInSeconds()));
    file.setSampleRate(48000);
    file.setSamplesPerChannel(1000);
    ::testing::internal::CaptureStdout();
    file.printSummary();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Length in Seconds: 0.0208333\n"),
              std::string::npos);
}
