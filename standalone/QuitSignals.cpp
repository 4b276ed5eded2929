#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace
{
// The handler only writes a byte into this pipe, which the message loop watches. The pipe is
// never closed: a signal may still come during shut-down, and a closed number could by then
// name another file.
int quitPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a full pipe already holds a request.
    (void)!write(quitPipe[1], &byte, 1);
    errno = saved;
}

void onQuitRequested(int fd)
{
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0)
    {
    }
    if (auto *application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}
} // namespace

void catchQuitSignals()
{
    if (quitPipe[0] >= 0 || pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    juce::LinuxEventLoop::registerFdCallback(quitPipe[0], onQuitRequested);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
