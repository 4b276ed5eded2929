// The bundle installed as a user installs it, over the installed product folder, in a VST 3 host
// built on JUCE's own hosting classes (testhost_vst3): scanned, played, its parameters listed,
// its state carried from one run to the next, and its editor shown.
#include "tests/support/CommandOutput.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/wrappers/AudioChecks.h"
#include "tests/wrappers/FakeProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string.h>
#include <sys/wait.h>

namespace
{
constexpr double rate = 48000.0;

std::vector<unsigned char> fileBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>());
}

// The two channels of a stereo float WAV file as the host writes it (a 44-byte header).
std::vector<std::vector<float>> wavChannels(const std::string &path)
{
    const std::vector<unsigned char> bytes = fileBytes(path);
    std::vector<std::vector<float>> channels(2);
    for (size_t at = 44; at + 8 <= bytes.size(); at += 8)
        for (size_t c = 0; c < 2; ++c)
        {
            float sample = 0.0f;
            memcpy(&sample, bytes.data() + at + 4 * c, 4);
            channels[c].push_back(sample);
        }
    return channels;
}

class JuceVst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const CommandOutput install =
            runCommand(std::string("cmake --install '") + QEL_BINARY_DIR + "' --prefix '" +
                       userFolder.path() + "' --component vst3 > /dev/null");
        ASSERT_EQ(install.status, 0);
        ASSERT_TRUE(std::filesystem::exists(bundle() +
                                            "/Contents/x86_64-linux/oxlin_parvek_kp5_vst3_64.so"));
    }

    std::string bundle() const { return userFolder.file("oxlin_parvek_kp5_vst3_64.vst3"); }

    // The environment's assignments, when given, go before the command.
    CommandOutput host(const std::string &arguments, const std::string &environment = "",
                       const std::string &errors = "2> /dev/null") const
    {
        return runCommand(environment + " '" + QEL_TESTHOST_VST3 + "' '" + bundle() + "' " +
                          arguments + " " + errors);
    }

    static bool succeeded(const CommandOutput &run)
    {
        return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
    }

    FakeProduct product{FakeProduct::CopyOfInstalled{}};
    TempFolder userFolder; // the user's .vst3 folder
    TempFolder work;
};
} // namespace

TEST_F(JuceVst3Host, ListsTheInstalledBundleAsAnInstrumentOfTheMaker)
{
    const CommandOutput scan = host("--scan");
    EXPECT_TRUE(succeeded(scan)) << scan.status;
    EXPECT_EQ(scan.printed, "Oxlin Parvek KP-5|Tevrin Sound Labs|instrument|0|2\n");
}

// A product folder missing where the bundle looks: the host lists no class, and the user is told
// in one line where the library was looked for and which variable moves that.
TEST_F(JuceVst3Host, WithoutTheProductFolderTheBundleNamesWhereItLookedOnceAndListsNoClass)
{
    TempFolder empty;
    const std::string errors = work.file("errors");
    const CommandOutput scan =
        host("--scan", "PROGRAMFILES='" + empty.path() + "'", "2> '" + errors + "'");
    EXPECT_TRUE(WIFEXITED(scan.status) && WEXITSTATUS(scan.status) == 1) << scan.status;
    EXPECT_EQ(scan.printed, "");
    // A debug build's host adds lines of its own; only one names the variable.
    std::istringstream lines(work.read("errors"));
    std::vector<std::string> naming;
    for (std::string line; std::getline(lines, line);)
        if (line.find("PROGRAMFILES") != std::string::npos)
            naming.push_back(line + "\n");
    EXPECT_EQ(naming, std::vector<std::string>{missingLibraryLine(empty.path())});
}

// Where the loadable segments of a shared library end in its file, from its program headers.
uint64_t loadableEnd(const std::vector<unsigned char> &bytes)
{
    Elf64_Ehdr header;
    memcpy(&header, bytes.data(), sizeof header);
    uint64_t end = 0;
    for (size_t i = 0; i < header.e_phnum; ++i)
    {
        Elf64_Phdr segment;
        memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD)
            end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

// A shared library that a copy or an update left cut short inside its segments ended the host
// with SIGBUS inside dlopen, and one of its full length with zeros for its later pages with
// SIGSEGV there; one of another kind gave no plug-in and no reason. Each is now refused, or fails
// to load, with one line naming the file and why, and the host goes on; a file that lost only
// what follows its segments (debug data) still loads and plays.
TEST_F(JuceVst3Host, ASharedLibraryCutShortOrNotTheLibraryEndsNoHostAndIsNamedOnceWithWhy)
{
    const std::string installed = product.installedFile();
    const std::vector<unsigned char> whole = fileBytes(installed);
    const uint64_t end = loadableEnd(whole);
    ASSERT_GT(end, 8000u);
    ASSERT_LT(end, whole.size());
    const std::string withoutEntry(QEL_FAKE_EFFECT_WITHOUT_ENTRY);
    const std::vector<unsigned char> fake = fileBytes(withoutEntry);
    const auto first = [&](uint64_t count)
    { return std::vector<unsigned char>(whole.begin(), whole.begin() + count); };
    // Its full length, as a copy leaves it that sized the file first and stopped.
    const auto zerosFrom = [&](uint64_t at)
    {
        std::vector<unsigned char> bytes = whole;
        std::fill(bytes.begin() + at, bytes.end(), 0);
        return bytes;
    };
    const struct
    {
        const char *what;
        std::vector<unsigned char> bytes;
        std::string why; // in the line, or empty when the file loads
    } cases[] = {
        {"cut at 4,000 bytes", first(4000), "is cut short: 4000 bytes, and its loadable segments"},
        {"cut inside its segments", first(end / 2),
         "is cut short: " + std::to_string(end / 2) +
             " bytes, and its loadable segments end at "
             "byte " +
             std::to_string(end)},
        {"zeros from 4,000 bytes", zerosFrom(4000), "has a dynamic section of zeros"},
        {"zeros from half of its segments' end", zerosFrom(end / 2),
         "has a dynamic section of zeros"},
        {"empty", {}, "is empty"},
        {"text", {'a', ' ', 't', 'e', 'x', 't', '\n'}, "is not a shared library"},
        {"a library without the entry", fake, "has no entry point VSTPluginMain"},
        {"cut after its segments", first(end), ""},
        {"whole", whole, ""},
    };
    const std::string naming = "/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64\" (Oxlin Parvek KP-5 "
                               "Shared.bin ";
    const std::string errors = work.file("errors");
    for (const auto &c : cases)
    {
        std::ofstream(installed, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        for (const std::string &run :
             {std::string("--scan"),
              "--notes 0:60:100:0.2 --duration 0.3 --out '" + work.file("note.wav") + "'"})
        {
            SCOPED_TRACE(std::string(c.what) + ", " + run);
            const CommandOutput played = host(run, "", "2> '" + errors + "'");
            // Run through a shell: a host ended by a signal exits with 128 and its number.
            ASSERT_TRUE(WIFEXITED(played.status) && WEXITSTATUS(played.status) < 128)
                << "ended by a signal: " << played.status;
            EXPECT_EQ(WEXITSTATUS(played.status), c.why.empty() ? 0 : 1) << work.read("errors");
            std::istringstream lines(work.read("errors"));
            std::vector<std::string> named;
            for (std::string line; std::getline(lines, line);)
                if (line.find(naming) != std::string::npos)
                    named.push_back(line);
            if (c.why.empty())
            {
                EXPECT_TRUE(named.empty()) << named[0];
                continue;
            }
            ASSERT_EQ(named.size(), 1u) << work.read("errors");
            EXPECT_EQ(
                named[0].rfind("no plug-in library in \"" + product.programs.path() + naming, 0),
                0u)
                << named[0];
            EXPECT_NE(named[0].find(naming + c.why), std::string::npos) << named[0];
        }
    }
    EXPECT_GT(peakOf(wavChannels(work.file("note.wav"))[0]), 0.01f);
}

TEST_F(JuceVst3Host, PlaysANoteAtItsPitchAndListsNamedParameters)
{
    const std::string wav = work.file("note.wav");
    const CommandOutput run =
        host("--list-params --notes 0:69:100:1.0 --duration 1.2 --out '" + wav + "'");
    ASSERT_TRUE(succeeded(run)) << run.printed;
    EXPECT_NE(run.printed.find("plugin: \"Oxlin Parvek KP-5\""), std::string::npos) << run.printed;
    const size_t listed = run.printed.find("parameters: ");
    ASSERT_NE(listed, std::string::npos) << run.printed;
    const int count = std::stoi(run.printed.substr(listed + 12));
    EXPECT_GT(count, 2081);
    // The effect's own parameters have names and displays; the MIDI ones have none.
    size_t named = 0;
    for (size_t at = run.printed.find("\n  "); at != std::string::npos;
         at = run.printed.find("\n  ", at + 1))
    {
        const std::string line =
            run.printed.substr(at + 3, run.printed.find('\n', at + 1) - at - 3);
        EXPECT_EQ(line.find("display \"\""), std::string::npos) << line;
        ++named;
    }
    EXPECT_EQ(named, static_cast<size_t>(count - 2080)) << run.printed; // and "ProgramChange"
    EXPECT_NE(run.printed.find("\"ProgramChange\""), std::string::npos);

    const std::vector<std::vector<float>> audio = wavChannels(wav);
    ASSERT_EQ(audio[0].size(), static_cast<size_t>(1.2 * rate));
    for (const auto &channel : audio)
    {
        EXPECT_GT(peakOf(channel), 0.01f);
        EXPECT_LE(peakOf(channel), 1.0f);
    }
    EXPECT_NEAR(pitchOf(audio[0], 4800, rate), 440.0, 440.0 * 0.03);
}

TEST_F(JuceVst3Host, StateSavedByOneRunRestoresTheNextWithTheSameBytesAndSound)
{
    const std::string phrase = "--notes 0:60:100:0.4,0.4:64:90:0.4,0.8:67:110:0.6 --duration 1.6";
    const CommandOutput first = host("--set 7=0.3 " + phrase + " --out '" + work.file("first.wav") +
                                     "' --save-state '" + work.file("first.state") + "'");
    ASSERT_TRUE(succeeded(first)) << first.printed;
    const CommandOutput second =
        host("--load-state '" + work.file("first.state") + "' " + phrase + " --out '" +
             work.file("second.wav") + "' --save-state '" + work.file("second.state") + "'");
    ASSERT_TRUE(succeeded(second)) << second.printed;
    const std::vector<unsigned char> state = fileBytes(work.file("first.state"));
    ASSERT_GT(state.size(), 0u);
    EXPECT_EQ(fileBytes(work.file("second.state")), state);
    const auto firstAudio = wavChannels(work.file("first.wav"));
    EXPECT_GT(peakOf(firstAudio[0]), 0.01f);
    EXPECT_EQ(wavChannels(work.file("second.wav")), firstAudio);
}

// A display without a window manager, fresh, so no client has interned the window manager's
// names on it, and started for the host alone, as xvfb-run starts one: it resets, forgetting
// every name, whenever its last client leaves; the host keeps Xlib's default error handler, which
// ends it on any X error.
TEST_F(JuceVst3Host, TheEditorOpensOnABareDisplayAndShowsThePanelWithoutAnXError)
{
    VirtualDisplay bare(VirtualDisplay::Options{true, ""});
    ASSERT_FALSE(bare.name().empty());
    const std::string png = work.file("editor.png");
    const CommandOutput run =
        host("--duration 0 --screenshot '" + png + "'", "DISPLAY=" + bare.name(), "2>&1");
    ASSERT_TRUE(succeeded(run)) << run.printed;
    EXPECT_EQ(run.printed.find("X Error"), std::string::npos) << run.printed;
    // app.lua's panel colour covers most of the window.
    EXPECT_NE(run.printed.find("saved a 640x400 screenshot of the editor to " + png +
                               ", mostly colour 181a1e"),
              std::string::npos)
        << run.printed;
    const std::vector<unsigned char> bytes = fileBytes(png);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
}
