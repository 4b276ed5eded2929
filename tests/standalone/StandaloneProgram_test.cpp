// The built program on a virtual display, with the null audio device and a configuration folder
// of its own.
#include "plugin/sample_files/AudioSampleFile.h"
#include "standalone/StandaloneSettings.h"
#include "tests/support/LibrarySymbols.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// The first window of that name at or below the window; 0 when there is none.
Window windowNamed(Display *display, Window window, const std::string &name)
{
    // The name is a UTF-8 string property, which XFetchName does not answer.
    XTextProperty property{};
    if (XGetTextProperty(display, window, &property, XA_WM_NAME) != 0 && property.value != nullptr)
    {
        const bool same = name == std::string((const char *)property.value, property.nitems);
        XFree(property.value);
        if (same)
            return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = windowNamed(display, children[i], name);
    if (children != nullptr)
        XFree(children);
    return found;
}

// A window of the program can go between listing it and reading its name; Xlib's default
// handler would end the test process for that BadWindow error.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

bool waitForWindow(const std::string &name, int patienceSeconds)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XSetErrorHandler(ignoreXError);
    bool found = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(patienceSeconds);
    while (!found && std::chrono::steady_clock::now() < end)
    {
        found = windowNamed(display, DefaultRootWindow(display), name) != 0;
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(display);
    return found;
}

// The exit status, or -1 when the program did not end within the patience (it is then killed).
int waitForExit(pid_t pid, int patienceSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(patienceSeconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}
} // namespace

namespace
{
struct ProgramRun
{
    bool mainWindow = false;
    bool setupDialog = false;
    int exitStatus = -1;
    double seconds = 0.0; // from the start to the end
};

struct RunOptions
{
    bool setupExpected = false;
    int quitSignal = SIGINT;                      // how it is asked to quit
    std::string wavFile;                          // --null-audio-wav when given, else --null-audio
    int playSeconds = 0;                          // how long it plays once the dialogs are counted
    std::string programFiles = QEL_TEST_PROGRAMS; // where it looks for the product folder
    std::string outputFile; // its standard output and error streams go there when given
};

// Starts the program with the null device and the configuration folder given, waits for its main
// window (titled as named) and for a Setup dialog, lets it play, then asks it to quit. A dialog
// that is expected is waited for as long as the main window, since a loaded machine can take
// seconds to open it.
ProgramRun runProgram(const std::string &program, const std::string &title,
                      const TempFolder &config, const RunOptions &options = RunOptions())
{
    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0)
    {
        unsetenv("APPDATA");
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        setenv("PROGRAMFILES", options.programFiles.c_str(), 1);
        if (!options.outputFile.empty())
        {
            const int output = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (output < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0)
                _exit(127);
        }
        if (options.wavFile.empty())
            execl(program.c_str(), program.c_str(), "--null-audio", (char *)nullptr);
        else
            execl(program.c_str(), program.c_str(), "--null-audio-wav", options.wavFile.c_str(),
                  (char *)nullptr);
        _exit(127);
    }
    run.mainWindow = waitForWindow(title, 60);
    run.setupDialog = waitForWindow("Setup", !run.mainWindow ? 0 : options.setupExpected ? 60 : 5);
    std::this_thread::sleep_for(std::chrono::seconds(options.playSeconds));
    kill(pid, options.quitSignal);
    run.exitStatus = waitForExit(pid, 60);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

StandaloneSettings savedSettings(const TempFolder &config, const std::string &name, bool *valid)
{
    return readStandaloneSettingsFile(
        config.file("Tevrin Sound Labs/" + name + "/Settings/Standalone Settings.json"), valid);
}
} // namespace

TEST(StandaloneProgram, WithoutSettingsOpensSetupQuitsOnRequestAndSavesTheNullDevice)
{
    ASSERT_TRUE(useVirtualDisplay());
    TempFolder config;
    RunOptions firstStart;
    firstStart.setupExpected = true;
    const ProgramRun run =
        runProgram(QEL_STANDALONE_PROGRAM, "oxlin_parvek_kp5_standalone", config, firstStart);
    EXPECT_TRUE(run.mainWindow);
    EXPECT_TRUE(run.setupDialog);
    EXPECT_EQ(run.exitStatus, 0);

    bool valid = false;
    const StandaloneSettings saved = savedSettings(config, "oxlin_parvek_kp5_standalone", &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(saved.audioDevice, "Null Audio");
    EXPECT_EQ(saved.audioOutput, "Null Output");
    EXPECT_EQ(saved.samplingRate, 44100.0);
    EXPECT_EQ(saved.bufferSize, 512);

    // With the settings it wrote, the next start opens no Setup dialog.
    const ProgramRun again =
        runProgram(QEL_STANDALONE_PROGRAM, "oxlin_parvek_kp5_standalone", config);
    EXPECT_TRUE(again.mainWindow);
    EXPECT_FALSE(again.setupDialog);
    EXPECT_EQ(again.exitStatus, 0);
}

// SIGTERM (a session's logout, kill) and SIGHUP (the terminal gone) are the system's requests to
// quit: the program ends as when its window is closed.
TEST(StandaloneProgram, QuitsOnSigtermOrSighupWritingItsSettingsAndAllItPlayed)
{
    ASSERT_TRUE(useVirtualDisplay());
    for (const int quitSignal : {SIGTERM, SIGHUP})
    {
        const std::string name = strsignal(quitSignal);
        TempFolder config;
        RunOptions options;
        options.quitSignal = quitSignal;
        options.wavFile = config.file("played.wav");
        options.playSeconds = 2;
        const ProgramRun run =
            runProgram(QEL_STANDALONE_PROGRAM, "oxlin_parvek_kp5_standalone", config, options);
        EXPECT_TRUE(run.mainWindow) << name;
        EXPECT_EQ(run.exitStatus, 0) << name;

        bool valid = false;
        const StandaloneSettings saved =
            savedSettings(config, "oxlin_parvek_kp5_standalone", &valid);
        EXPECT_TRUE(valid) << name;
        EXPECT_EQ(saved.audioDevice, "Null Audio") << name;

        // The device closed: the file holds the seconds it played (a late block is skipped, not
        // caught up), no more than the run lasted and a block.
        AudioSampleFile<float> played;
        ASSERT_TRUE(played.load(options.wavFile)) << name;
        EXPECT_GE(played.getLengthInSeconds(), 1.0) << name;
        EXPECT_LE(played.getLengthInSeconds(), run.seconds + 0.05) << name;
    }
}

namespace
{
// How many pixels of the screen show the colour, read from the screen file of a server started
// with a screen folder (an XWD image: big-endian header, colour table, then the pixels); 0 when
// it cannot be read.
size_t screenPixelsOf(const std::string &screenFile, uint32_t colour)
{
    std::ifstream file(screenFile, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    auto word = [&bytes](size_t at)
    {
        return at + 4 <= bytes.size() ? (uint32_t)bytes[at] << 24 | (uint32_t)bytes[at + 1] << 16 |
                                            (uint32_t)bytes[at + 2] << 8 | bytes[at + 3]
                                      : 0u;
    };
    const uint32_t headerSize = word(0), width = word(16), height = word(20),
                   mostSignificantFirst = word(28), bitsPerPixel = word(44),
                   bytesPerLine = word(48), colours = word(76);
    if (bitsPerPixel != 32)
        return 0;
    size_t count = 0;
    const size_t pixels = (size_t)headerSize + (size_t)colours * 12;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
        {
            const size_t at = pixels + y * bytesPerLine + x * 4;
            if (at + 4 > bytes.size())
                return count;
            const uint32_t pixel = mostSignificantFirst != 0
                                       ? word(at)
                                       : (uint32_t)bytes[at] | (uint32_t)bytes[at + 1] << 8 |
                                             (uint32_t)bytes[at + 2] << 16 |
                                             (uint32_t)bytes[at + 3] << 24;
            count += (pixel & 0xFFFFFFu) == colour;
        }
    return count;
}

// Asks the top-level window of that name to close as a window manager does: WM_DELETE_WINDOW in
// a WM_PROTOCOLS message. Answers whether the window said it takes that request.
bool sendDeleteRequest(const std::string &displayName, const std::string &title)
{
    Display *display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return false;
    XSetErrorHandler(ignoreXError);
    const Window window = windowNamed(display, DefaultRootWindow(display), title);
    // Only if they exist: the program's window speaks the protocol only if it found them.
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", True);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", True);
    bool taken = false;
    Atom *spoken = nullptr;
    int count = 0;
    if (window != 0 && XGetWMProtocols(display, window, &spoken, &count) != 0)
    {
        for (int i = 0; i < count; ++i)
            taken = taken || (deleteWindow != None && spoken[i] == deleteWindow);
        XFree(spoken);
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    if (window != 0 && protocols != None && deleteWindow != None)
        XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return taken;
}
} // namespace

// An X server started for the program alone (as xvfb-run starts one) resets, forgetting every
// name interned on it, whenever its last client leaves. The test holds no connection to it until
// the editor has painted, watching the screen through the server's screen file instead; the
// window must then take the window manager's delete request and the program end as when closed.
TEST(StandaloneProgram, AloneOnItsDisplayClosesOnTheDeleteRequestAndWritesItsSettings)
{
    TempFolder screen, config;
    const VirtualDisplay bare(VirtualDisplay::Options{true, screen.path()});
    ASSERT_FALSE(bare.name().empty());
    // Valid settings, so that no Setup dialog opens; made old, to see them written again.
    const std::string settingsFile = config.file(
        "Tevrin Sound Labs/oxlin_parvek_kp5_standalone/Settings/Standalone Settings.json");
    StandaloneSettings settings;
    settings.audioDevice = "Null Audio";
    settings.audioOutput = "Null Output";
    settings.samplingRate = 44100.0;
    settings.bufferSize = 512;
    ASSERT_TRUE(writeStandaloneSettingsFile(settingsFile, formatStandaloneSettings(settings)));
    const auto old = std::filesystem::last_write_time(settingsFile) - std::chrono::hours(1);
    std::filesystem::last_write_time(settingsFile, old);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        unsetenv("APPDATA");
        setenv("DISPLAY", bare.name().c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        setenv("PROGRAMFILES", QEL_TEST_PROGRAMS, 1);
        execl(QEL_STANDALONE_PROGRAM, QEL_STANDALONE_PROGRAM, "--null-audio", (char *)nullptr);
        _exit(127);
    }
    // app.lua's panel colour covers most of the editor's 640 x 400.
    bool painted = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!painted && std::chrono::steady_clock::now() < end)
    {
        painted = screenPixelsOf(screen.file("Xvfb_screen0"), 0x181A1E) > 640 * 400 / 2;
        if (!painted)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(painted);
    EXPECT_TRUE(sendDeleteRequest(bare.name(), "oxlin_parvek_kp5_standalone"));
    EXPECT_EQ(waitForExit(pid, 30), 0);
    EXPECT_GT(std::filesystem::last_write_time(settingsFile), old);
    bool valid = false;
    readStandaloneSettingsFile(settingsFile, &valid);
    EXPECT_TRUE(valid);
}

TEST(StandaloneProgram, ACopyUnderAnotherNameHasThatTitleAndSettingsOfItsOwn)
{
    ASSERT_TRUE(useVirtualDisplay());
    TempFolder config, programs;
    const std::string copy = programs.file("my.copy.bin");
    std::filesystem::copy_file(QEL_STANDALONE_PROGRAM, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const ProgramRun run = runProgram(copy, "my.copy", config);
    EXPECT_TRUE(run.mainWindow);
    EXPECT_EQ(run.exitStatus, 0);
    bool valid = false;
    savedSettings(config, "my.copy", &valid);
    EXPECT_TRUE(valid);
}

TEST(StandaloneProgram, ExportsThePluginEntryAndTheMimeCoreButNotMain)
{
    const std::set<std::string> exported = dynamicSymbols(QEL_STANDALONE_PROGRAM, true);
    EXPECT_EQ(exported.count("VSTPluginMain"), 1u);
    EXPECT_EQ(exported.count("_Z24luaopen_libqel_mime_coreP9lua_State"), 1u);
    EXPECT_EQ(exported.count("main"), 0u);
}

TEST(StandaloneProgram, OnlyTheProgramLinksTheAudioDevices)
{
    const std::set<std::string> program = neededLibraries(QEL_STANDALONE_PROGRAM);
    EXPECT_EQ(program.count("libasound.so.2"), 1u);
    const std::set<std::string> plugin =
        neededLibraries(std::string(QEL_TEST_PROGRAMS) +
                        "/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64/oxlin_parvek_kp5_vst.so");
    ASSERT_EQ(plugin.count("libc.so.6"), 1u); // the table was read
    EXPECT_EQ(plugin.count("libasound.so.2"), 0u);
}

// Started where no product folder is, the program says so in one line that names the folder and
// the variable that moves it, prints no script errors, and plays silence until it is asked to quit.
TEST(StandaloneProgram, WithoutTheProductFolderNamesItOnceAndPlaysSilence)
{
    ASSERT_TRUE(useVirtualDisplay());
    TempFolder config, programs;
    RunOptions options;
    options.programFiles = programs.path();
    options.outputFile = config.file("printed.txt");
    options.wavFile = config.file("played.wav");
    options.playSeconds = 1;
    const ProgramRun run =
        runProgram(QEL_STANDALONE_PROGRAM, "oxlin_parvek_kp5_standalone", config, options);
    const std::string printed = config.read("printed.txt");
    EXPECT_TRUE(run.mainWindow) << printed;
    EXPECT_EQ(run.exitStatus, 0) << printed;
    const std::string line = "no product scripts in \"" + programs.path() +
                             "/Tevrin Sound Labs/Oxlin Parvek KP-5\" (neither support.lbin nor "
                             "support.lua is there); set PROGRAMFILES to the folder that holds "
                             "\"Tevrin Sound Labs/Oxlin Parvek KP-5\"\n";
    const size_t first = printed.find(line);
    EXPECT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(line, first + 1), std::string::npos) << printed;
    for (const char *error : {"Error: ", "Caught exception", "attempt to"})
        EXPECT_EQ(printed.find(error), std::string::npos) << error << "\n" << printed;

    AudioSampleFile<float> played;
    ASSERT_TRUE(played.load(options.wavFile)) << printed;
    ASSERT_GT(played.getNumSamplesPerChannel(), 0);
    for (const std::vector<float> &channel : played.samples)
        for (float x : channel)
            ASSERT_EQ(x, 0.0f);
}
