#include "standalone/StandaloneSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string goodAudio = R"("audio": {"audio_device": "ALSA", "audio_output": "hw:0",
    "sampling_rate": 44100.0, "buffer_size": 512, "output_channel_index": 1})";

struct ParseResult
{
    StandaloneSettings settings;
    bool valid = false;
    std::string errors;
};

ParseResult parse(const std::string &text)
{
    ParseResult result;
    testing::internal::CaptureStderr();
    result.settings = parseStandaloneSettings(text, &result.valid);
    result.errors = testing::internal::GetCapturedStderr();
    return result;
}

std::string message(const char *what)
{
    return std::string("Error in standalone settings : ") + what + "\n";
}
} // namespace

TEST(StandaloneSettings, MalformedTextsEndInOneReportAndTheDefaults)
{
    const struct
    {
        const char *text;
        const char *report;
    } cases[] = {
        {"", "Parsing error."},
        {"{", "Parsing error."},
        {R"({"version": "0.0.1"} trailing)", "Parsing error."},
        {"[1, 2]", "No version."},
        {R"({"audio": {}})", "No version."},
        {R"({"version": null})", "No version."},
        {R"({"version": {}})", "No version."},
        {R"({"version": []})", "No version."},
        {R"({"version": "0.0.2"})", "Wrong settings version."},
        {R"({"version": 1})", "Wrong settings version."},
        {R"({"version": "0.0.1"})", "No audio settings."},
        {R"({"version": "0.0.1", "audio": []})", "No audio settings."},
        {R"({"version": "0.0.1", "audio": null})", "No audio settings."},
        {R"({"version": "0.0.1", "audio": "ALSA", "midi": {}})", "Wrong audio settings."},
        {R"({"version": "0.0.1", "audio": [1], "midi": {}})", "Wrong audio settings."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": "B",
            "sampling_rate": 44100}, "midi": {}})",
         "Wrong audio settings."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": null,
            "sampling_rate": 44100, "buffer_size": 512}, "midi": {}})",
         "Wrong audio settings."},
        {R"({"version": "0.0.1", "audio": {"audio_device": 3, "audio_output": "B",
            "sampling_rate": 44100, "buffer_size": 512}, "midi": {}})",
         "Wrong audio setting value."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": "B",
            "sampling_rate": "44100", "buffer_size": 512}, "midi": {}})",
         "Wrong audio setting value."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": "B",
            "sampling_rate": 44100, "buffer_size": true}, "midi": {}})",
         "Wrong audio setting value."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": "B",
            "sampling_rate": 44100, "buffer_size": 3000000000}, "midi": {}})",
         "Wrong audio setting value."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": "B",
            "sampling_rate": 44100, "buffer_size": -1e300}, "midi": {}})",
         "Wrong audio setting value."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": "B",
            "sampling_rate": 44100, "buffer_size": 512, "output_channel_index": 4294967296},
            "midi": {}})",
         "Wrong audio setting value."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": "B",
            "sampling_rate": 44100, "buffer_size": 512}})",
         "No midi settings."},
        {R"({"version": "0.0.1", "audio": {"audio_device": "A", "audio_output": "B",
            "sampling_rate": 44100, "buffer_size": 512}, "midi": null})",
         "No midi settings."},
    };
    for (const auto &c : cases)
    {
        const ParseResult result = parse(c.text);
        EXPECT_FALSE(result.valid) << c.text;
        EXPECT_EQ(result.errors, message(c.report)) << c.text;
        EXPECT_EQ(result.settings.audioDevice, "") << c.text;
        EXPECT_EQ(result.settings.samplingRate, 0.0) << c.text;
        EXPECT_EQ(result.settings.bufferSize, 0) << c.text;
        EXPECT_TRUE(result.settings.midiInputs.empty()) << c.text;
    }
}

TEST(StandaloneSettings, AWrongMidiMemberKeepsTheAudioAndTheInputsBeforeIt)
{
    const ParseResult result = parse(R"({"version": "0.0.1", )" + goodAudio +
                                     R"(, "midi": {"A": true, "B": 1, "C": false}})");
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.errors, message("Wrong midi settings."));
    EXPECT_EQ(result.settings.audioDevice, "ALSA");
    EXPECT_EQ(result.settings.audioOutput, "hw:0");
    EXPECT_EQ(result.settings.samplingRate, 44100.0);
    EXPECT_EQ(result.settings.bufferSize, 512);
    EXPECT_EQ(result.settings.outputChannelIndex, 1);
    ASSERT_EQ(result.settings.midiInputs.size(), 1u);
    EXPECT_EQ(result.settings.midiInputs[0].name, "A");
    EXPECT_TRUE(result.settings.midiInputs[0].enabled);
}

TEST(StandaloneSettings, AMidiValueThatIsNoTableIsReportedAndStaysValid)
{
    for (const char *midi : {"[true]", "\"A\"", "1", "true"})
    {
        const ParseResult result =
            parse(R"({"version": "0.0.1", )" + goodAudio + R"(, "midi": )" + midi + "}");
        EXPECT_TRUE(result.valid) << midi;
        EXPECT_EQ(result.errors, message("Wrong midi settings.")) << midi;
        EXPECT_EQ(result.settings.audioDevice, "ALSA") << midi;
        EXPECT_TRUE(result.settings.midiInputs.empty()) << midi;
    }
}

TEST(StandaloneSettings, NumbersAreTakenAsTheFileMeansThem)
{
    const struct
    {
        const char *audio;
        double rate;
        int size;
        int pair;
    } cases[] = {
        {R"("sampling_rate": 48000, "buffer_size": 256.9)", 48000.0, 256, 0},
        {R"("sampling_rate": 44100.5, "buffer_size": -256.9, "output_channel_index": -1)", 44100.5,
         -256, 0},
        {R"("sampling_rate": 96000, "buffer_size": 64, "output_channel_index": 2.7)", 96000.0, 64,
         2},
        {R"("sampling_rate": 96000, "buffer_size": 64, "output_channel_index": "1")", 96000.0, 64,
         0},
    };
    for (const auto &c : cases)
    {
        const ParseResult result =
            parse(std::string(R"({"version": "0.0.1", "audio": {"audio_device": "A",
                "audio_output": "B", )") +
                  c.audio + R"(}, "midi": {}})");
        EXPECT_TRUE(result.valid) << c.audio;
        EXPECT_EQ(result.errors, "") << c.audio;
        EXPECT_EQ(result.settings.samplingRate, c.rate) << c.audio;
        EXPECT_EQ(result.settings.bufferSize, c.size) << c.audio;
        EXPECT_EQ(result.settings.outputChannelIndex, c.pair) << c.audio;
    }
}

TEST(StandaloneSettings, AByteOrderMarkIsSkipped)
{
    const ParseResult result = parse("\xEF\xBB\xBF"
                                     R"({"version": "0.0.1", )" +
                                     goodAudio + R"(, "midi": {"K": false}})");
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.errors, "");
    ASSERT_EQ(result.settings.midiInputs.size(), 1u);
    EXPECT_EQ(result.settings.midiInputs[0].name, "K");
    EXPECT_FALSE(result.settings.midiInputs[0].enabled);
}

TEST(StandaloneSettings, TheWrittenFileIsExactAndReadsBackTheSame)
{
    StandaloneSettings settings;
    settings.audioDevice = "ALSA";
    settings.audioOutput = "Default ALSA Output";
    settings.samplingRate = 44100.0;
    settings.bufferSize = 512;
    settings.outputChannelIndex = 1;
    settings.midiInputs = {{"Keys", true}, {"Drums", false}};
    const std::string text = formatStandaloneSettings(settings);
    EXPECT_EQ(text, R"({
    "audio": {
        "audio_device": "ALSA",
        "audio_output": "Default ALSA Output",
        "buffer_size": 512,
        "output_channel_index": 1,
        "sampling_rate": 44100.0
    },
    "midi": {
        "Drums": false,
        "Keys": true
    },
    "version": "0.0.1"
}
)");

    const ParseResult back = parse(text);
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.errors, "");
    EXPECT_EQ(back.settings.audioDevice, settings.audioDevice);
    EXPECT_EQ(back.settings.audioOutput, settings.audioOutput);
    EXPECT_EQ(back.settings.samplingRate, settings.samplingRate);
    EXPECT_EQ(back.settings.bufferSize, settings.bufferSize);
    EXPECT_EQ(back.settings.outputChannelIndex, settings.outputChannelIndex);
    ASSERT_EQ(back.settings.midiInputs.size(), 2u);
    EXPECT_EQ(back.settings.midiInputs[0].name, "Drums");
    EXPECT_FALSE(back.settings.midiInputs[0].enabled);
    EXPECT_EQ(back.settings.midiInputs[1].name, "Keys");
    EXPECT_TRUE(back.settings.midiInputs[1].enabled);
}

TEST(StandaloneSettings, NoPairActiveIsWrittenAsMinusOneAndReadAsTheFirstPair)
{
    StandaloneSettings settings;
    settings.outputChannelIndex = -1;
    const std::string text = formatStandaloneSettings(settings);
    EXPECT_NE(text.find("\"output_channel_index\": -1"), std::string::npos);
    EXPECT_NE(text.find("\"sampling_rate\": 0.0"), std::string::npos);
    EXPECT_EQ(parse(text).settings.outputChannelIndex, 0);
}

TEST(StandaloneSettings, WritingCreatesTheMissingFoldersOfAFreshMachine)
{
    TempFolder root;
    const std::string path =
        root.file("config/Tevrin Sound Labs/app/Settings/Standalone Settings.json");
    ASSERT_TRUE(writeStandaloneSettingsFile(path, "{}\n"));
    EXPECT_EQ(root.read("config/Tevrin Sound Labs/app/Settings/Standalone Settings.json"), "{}\n");
}

TEST(StandaloneSettings, AFailedWriteIsReportedNotTakenForSuccess)
{
    TempFolder root;
    root.write("blocked", "a file where a folder should be");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeStandaloneSettingsFile(root.file("blocked/Settings/x.json"), "{}\n"));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(StandaloneSettings, AMissingFileOrAFolderInItsPlaceGivesSilentDefaults)
{
    TempFolder root;
    root.makeFolder("folder.json");
    for (const std::string &path : {root.file("missing.json"), root.file("folder.json")})
    {
        bool valid = true;
        testing::internal::CaptureStderr();
        const StandaloneSettings settings = readStandaloneSettingsFile(path, &valid);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
        EXPECT_FALSE(valid) << path;
        EXPECT_EQ(settings.audioDevice, "") << path;
    }
}

TEST(StandaloneSettings, TheApplicationNameEndsAtTheLastDotOfTheFileName)
{
    const struct
    {
        const char *path;
        const char *name;
    } cases[] = {{"/opt/app/a.b.exe", "a.b"},
                 {"/opt/app/plain", "plain"},
                 {"/opt/my.app/plain", "plain"},
                 {"C:\\Programs\\Synth.exe", "Synth"}};
    for (const auto &c : cases)
        EXPECT_EQ(applicationNameFromPath(c.path), c.name) << c.path;
}

TEST(StandaloneSettings, TheSettingsFileLiesInTheMakersFolderOfTheConfigurationFolder)
{
    ScopedEnvironment appData("APPDATA", nullptr);
    ScopedEnvironment config("XDG_CONFIG_HOME", "/tmp/config-root");
    EXPECT_EQ(getApplicationFileName(), "test_standalone");
    EXPECT_EQ(
        getSettingsFilePath(),
        "/tmp/config-root/Tevrin Sound Labs/test_standalone/Settings/Standalone Settings.json");
}
