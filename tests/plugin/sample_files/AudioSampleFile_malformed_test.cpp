#include "plugin/sample_files/AudioSampleFile.h"
#include "tests/plugin/sample_files/SampleFileFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const char *const notWave = "ERROR: this doesn't seem to be a valid .WAV file\n";
const char *const compressed = "ERROR: this is a compressed .WAV file and this library does not "
                               "support decoding them at present\n";
const char *const wavChannels = "ERROR: this WAV file seems to be neither mono nor stereo (perhaps "
                                "multi-track, or corrupted?)\n";
const char *const inconsistent =
    "ERROR: the header data in this WAV file seems to be inconsistent\n";
const char *const depth = "ERROR: this file has a bit depth that is not 8, 16 or 24 bits\n";
const char *const notAiff = "ERROR: this doesn't seem to be a valid AIFF file\n";
const char *const aiffRate = "ERROR: this AIFF file has an unsupported sample rate\n";
const char *const aiffChannels = "ERROR: this AIFF file seems to be neither mono nor stereo "
                                 "(perhaps multi-track, or corrupted?)\n";
const char *const metadata = "ERROR: the metadatafor this file doesn't seem right\n";
const char *const unknownType = "Audio File Type: Error\n";

struct MalformedCase
{
    const char *name;
    Bytes file;
    const char *message;
};

// Offsets in the canonical files of the fixtures: WAV fmt fields at 20.., "data" at 36;
// AIFF COMM fields at 20.., rate at 28, "SSND" at 38.
std::vector<MalformedCase> malformedCases()
{
    const Bytes wav = wavFile(2, 44100, 16, hex("0100 0200 0300 0400"));
    const Bytes aiff = aiffFile(2, 2, 16, hex("0001 0002 0003 0004"));
    // "data" ahead of "fmt ", so that a file cut inside the format chunk still holds both ids.
    const Bytes dataFirst = concat({text("RIFF"), le(40, 4), text("WAVE"), text("data"), le(0, 4),
                                    text("fmt "), le(16, 4), le(1, 2), le(1, 2)});
    const Bytes ssndFirst =
        concat({text("FORM"), le(40, 4), text("AIFF"), text("SSND"), be(8, 4), be(0, 4), be(0, 4),
                text("COMM"), be(18, 4), be(1, 2), be(0, 4)});
    Bytes dataInList = truncated(wav, 36);
    for (const Bytes &b :
         {text("LIST"), le(24, 4), text("INFOICMT"), text("metadata bank"), Bytes(3, 0)})
        dataInList.insert(dataInList.end(), b.begin(), b.end());

    return {
        {"empty file", {}, unknownType},
        {"three bytes", text("RIF"), unknownType},
        {"other container", concat({text("OggS"), Bytes(40, 0)}), unknownType},
        {"lower-case id", patched(wav, 0, text("riff")), unknownType},

        {"RIFF but not WAVE", patched(wav, 8, text("AVI ")), notWave},
        {"RIFF header only", truncated(wav, 12), notWave},
        {"no fmt chunk", patched(wav, 12, text("junk")), notWave},
        {"no data chunk", patched(wav, 36, text("dat_")), notWave},
        {"fmt chunk cut short", dataFirst, notWave},
        {"fmt chunk cut in its first field", truncated(dataFirst, 30), notWave},
        {"float samples", patched(wav, 20, le(3, 2)), compressed},
        {"extensible format", patched(wav, 20, le(0xFFFE, 2)), compressed},
        {"zero channels", patched(wav, 22, le(0, 2)), wavChannels},
        {"three channels", patched(wav, 22, le(3, 2)), wavChannels},
        {"negative channels", patched(wav, 22, le(0xFFFF, 2)), wavChannels},
        {"byte rate off by one", patched(wav, 28, le(176401, 4)), inconsistent},
        {"block size wrong", patched(wav, 32, le(2, 2)), inconsistent},
        {"absurd sample rate", patched(wav, 24, le(0xFFFFFFFF, 4)), inconsistent},
        {"12 bits, header consistent",
         patched(patched(patched(wav, 28, le(132300, 4)), 32, le(2, 2)), 34, le(12, 2)), depth},
        {"0 bits, header consistent",
         patched(patched(patched(wav, 28, le(0, 4)), 32, le(0, 2)), 34, le(0, 2)), depth},
        {"32 bits, header consistent",
         patched(patched(patched(wav, 28, le(352800, 4)), 32, le(8, 2)), 34, le(32, 2)), depth},
        {"data size past the end", patched(wav, 40, le(9, 4)), metadata},
        {"data size 2 GB", patched(wav, 40, le(0x7FFFFFFF, 4)), metadata},
        {"data size negative", patched(wav, 40, le(0xFFFFFFFF, 4)), metadata},
        {"cut inside the samples", truncated(wav, 50), metadata},
        {"cut inside the data size", truncated(wav, 42), metadata},
        {"data only inside a text chunk", dataInList, metadata},

        {"FORM but AIFF-C", patched(aiff, 8, text("AIFC")), notAiff},
        {"FORM header only", truncated(aiff, 12), notAiff},
        {"no COMM chunk", patched(aiff, 12, text("COMX")), notAiff},
        {"no SSND chunk", patched(aiff, 38, text("SSNX")), notAiff},
        {"COMM cut before its rate", ssndFirst, notAiff},
        {"rate not in the table", patched(aiff, 28, hex("400DBB80000000000000")), aiffRate},
        {"44100 with an unnormalised significand", patched(aiff, 28, hex("400F5622")), aiffRate},
        {"rate bytes all zero", patched(aiff, 28, Bytes(10, 0)), aiffRate},
        {"zero channels", patched(aiff, 20, be(0, 2)), aiffChannels},
        {"absurd channels", patched(aiff, 20, be(0x7FFF, 2)), aiffChannels},
        {"12 bits", patched(aiff, 26, be(12, 2)), depth},
        {"32 bits", patched(aiff, 26, be(32, 2)), depth},
        {"frames past the end", patched(aiff, 22, be(3, 4)), metadata},
        {"frames 2^31 - 1", patched(patched(aiff, 22, be(0x7FFFFFFF, 4)), 42, be(0xFFFFFFFF, 4)),
         metadata},
        {"frames negative", patched(aiff, 22, be(0xFFFFFFFE, 4)), metadata},
        {"SSND size wrong", patched(aiff, 42, be(9, 4)), metadata},
        {"offset past the end", patched(aiff, 46, be(1, 4)), metadata},
        {"offset 4 GB", patched(aiff, 46, be(0xFFFFFFFF, 4)), metadata},
        {"SSND header cut short", truncated(aiff, 50), metadata},
        {"cut inside the samples", truncated(aiff, 61), metadata},
    };
}

template <typename T>
class MalformedSampleFile : public ::testing::Test
{
protected:
    ScratchFolder scratch;
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(MalformedSampleFile, SampleTypes);

} // namespace

TYPED_TEST(MalformedSampleFile, EachGivesItsMessageAndKeepsTheSamples)
{
    const std::vector<std::vector<TypeParam>> before = {{TypeParam(0.5), TypeParam(-0.5)}};
    for (const MalformedCase &c : malformedCases())
    {
        const std::string path = this->scratch.path("malformed");
        writeFile(path, c.file);
        AudioSampleFile<TypeParam> file;
        file.samples = before;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(file.load(path)) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message) << c.name;
        EXPECT_EQ(file.samples, before) << c.name;
        if (c.message == unknownType)
        {
            EXPECT_EQ(file.getFileType(), SampleFileType::Error) << c.name;
        }
    }
}

TYPED_TEST(MalformedSampleFile, HeaderFieldsReadBeforeTheFailureStay)
{
    AudioSampleFile<TypeParam> file;
    const std::string path = this->scratch.path("rate");
    writeFile(path, patched(aiffFile(1, 0, 24, {}), 28, hex("400DBB80000000000000")));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(file.load(path));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(file.getSampleRate(), 4294967295u);
    EXPECT_EQ(file.getBitDepth(), 24);
    EXPECT_EQ(file.getFileType(), SampleFileType::Aiff);
}

TYPED_TEST(MalformedSampleFile, MissingFileNamesThePath)
{
    AudioSampleFile<TypeParam> file;
    const std::string path = this->scratch.path("absent.wav");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(file.load(path));
    EXPECT_FALSE(file.load(this->scratch.path("present") + std::string(1, '\0') + "x"));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1),
              "ERROR: File doesn't exist or otherwise can't load file\n" + path + "\n");
    EXPECT_EQ(file.getFileType(), SampleFileType::Unloaded);
}
