// The built program on a virtual display, with the null audio device and a configuration folder
// of its own.
#include "standalone/StandaloneSettings.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
bool hasWindowNamed(Display *display, Window window, const std::string &name)
{
    // The name is a UTF-8 string property, which XFetchName does not answer.
    XTextProperty property{};
    if (XGetTextProperty(display, window, &property, XA_WM_NAME) != 0 && property.value != nullptr)
    {
        const bool same = name == std::string((const char *)property.value, property.nitems);
        XFree(property.value);
        if (same)
            return true;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = hasWindowNamed(display, children[i], name);
    if (children != nullptr)
        XFree(children);
    return found;
}

bool waitForWindow(const std::string &name, int patienceSeconds)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    bool found = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(patienceSeconds);
    while (!found && std::chrono::steady_clock::now() < end)
    {
        found = hasWindowNamed(display, DefaultRootWindow(display), name);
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

TEST(StandaloneProgram, WithoutSettingsOpensSetupQuitsOnRequestAndSavesTheNullDevice)
{
    ASSERT_TRUE(useVirtualDisplay());
    TempFolder config;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        unsetenv("APPDATA");
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        setenv("PROGRAMFILES", QEL_TEST_PROGRAMS, 1);
        execl(QEL_STANDALONE_PROGRAM, QEL_STANDALONE_PROGRAM, "--null-audio", (char *)nullptr);
        _exit(127);
    }
    const bool mainWindow = waitForWindow("oxlin_parvek_kp5_standalone", 60);
    const bool setupDialog = waitForWindow("Setup", 30);
    kill(pid, SIGINT);
    EXPECT_EQ(waitForExit(pid, 60), 0);
    EXPECT_TRUE(mainWindow);
    EXPECT_TRUE(setupDialog);

    bool valid = false;
    const StandaloneSettings saved = readStandaloneSettingsFile(
        config.file("Tevrin Sound Labs/oxlin_parvek_kp5_standalone/Settings/"
                    "Standalone Settings.json"),
        &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(saved.audioDevice, "Null Audio");
    EXPECT_EQ(saved.audioOutput, "Null Output");
    EXPECT_EQ(saved.samplingRate, 44100.0);
    EXPECT_EQ(saved.bufferSize, 512);
}
