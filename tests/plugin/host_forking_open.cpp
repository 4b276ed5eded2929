// A host that forks while the plug-in plays, as hosts fork for crash reporters, helpers and
// scanners; the child does not exec: it writes buffered output and ends with status 21. The host
// loads the library named on the command line twice and plays a note on each instance, with both
// editors open on the X display but in "instances". "editors" and "instances": it forks the given
// number of children (20 unless given) that end with _exit, then as many that call exit and as
// many made by _Fork (which runs no fork handler) that call exit, five that make an instance of
// their own before they do (none under ThreadSanitizer), five that close the instances they
// inherited (their editors too) first and five whose own exit handler does; "editors" also five
// that make an instance and try to open its editor in a window of their own; it plays between the
// forks, and after the _exit children and after the others measures its own CPU time over 2 s.
// "closed": it closes everything first (the library stays loaded) and forks one child that calls
// exit, whose own exit handler, registered before the library was loaded, must run. "closing": one
// instance at a time, without editor, closed by a second thread that the library's hold points stop
// while the close holds the workers' lock, or once it has stopped the worker, three times each; a
// child that calls exit is forked while it is held. It prints each child's end, time and output and
// the CPU times, then closes everything and ends with 0.
#include "tools/testhost/EditorWindow.h"
#include "tools/testhost/PluginHost.h"

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

bool inChild = false;
constexpr char exiting = '\1';
const char *libraryPath = nullptr;

// ThreadSanitizer does not run a child that starts threads after a fork of a process with
// threads of its own.
#if defined(__SANITIZE_THREAD__)
constexpr int instanceChildren = 0;
#else
constexpr int instanceChildren = 5;
#endif

struct Instance
{
    PluginHost host;
    std::unique_ptr<EditorWindow> editor;
};
Instance (*inherited)[2] = nullptr; // the instances a "closing" child closes

// The library's hold points: the one armed holds the thread there until it is released. Once the
// close has stopped the worker, the hold first waits for the worker's thread to be gone.
// The process's threads, as the system lists them.
int threadCount()
{
    int count = 0;
    if (DIR *tasks = opendir("/proc/self/task"))
    {
        while (const dirent *entry = readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}
// Counted with the worker, before the closing thread starts: the same count once that has started
// and the worker has ended.
int threadsWithoutTheWorker = 0;

std::mutex holding;
std::condition_variable holdChanged;
std::string armedPoint;
bool isHeld = false;
bool holdReleased = false;
} // namespace

// Looked up by the library (platform/hold_point.h).
extern "C" __attribute__((visibility("default"))) void qel_hold_point(const char *name);

void qel_hold_point(const char *name)
{
    if (inChild)
        return;
    std::unique_lock<std::mutex> lock(holding);
    if (armedPoint.empty())
        return;
    if (strcmp(name, "a close has stopped the worker") == 0)
    {
        // The worker has left its loop, and counted itself out, once its thread is gone.
        lock.unlock();
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(5);
        while (threadCount() > threadsWithoutTheWorker && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
    }
    if (armedPoint != name)
        return;
    isHeld = true;
    holdChanged.notify_all();
    holdChanged.wait(lock, [] { return holdReleased; });
}

namespace
{
void arm(const char *point)
{
    std::lock_guard<std::mutex> lock(holding);
    armedPoint = point;
    isHeld = false;
    holdReleased = false;
}

bool heldWithin(std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(holding);
    return holdChanged.wait_for(lock, limit, [] { return isHeld; });
}

void releaseTheHold()
{
    std::lock_guard<std::mutex> lock(holding);
    armedPoint.clear();
    holdReleased = true;
    holdChanged.notify_all();
}

void hostExitHandler()
{
    if (inChild)
        printf("; the host exit handler ran");
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// In a child: an instance of its own, started and played for a block.
PluginHost *ownInstance()
{
    PluginHost *own = new PluginHost; // still open at the exit
    if (!own->load(libraryPath))
        _exit(3);
    own->start(48000.0f, 512);
    own->render({}, 512);
    return own;
}

// As a host closes its instances: the parent's window and X connection are not the child's to use.
void closeWhatItInherited()
{
    for (Instance &instance : *inherited)
    {
        instance.host.dispatch(effEditClose);
        instance.host.unload();
    }
}

// Forks a child that prints into a pipe without a newline and ends with 21, through exit or
// _exit; "_Fork": made by _Fork, through exit; "instance": through exit, after it has made an
// instance of its own and played a block with it; "editor": the same, then it opens a window of
// its own on its own X connection, asks for the editor there and closes its instance, printing
// whether the editor opened; "closing": it first closes the editors and instances it inherited,
// as a host does (effEditClose, then a suspend and effClose); "closing at exit": it does so in an
// exit handler of its own. A child that does more than print tells the parent it is about to exit
// with a byte written past its buffer. Reports how the child ended, how long after the fork (or
// after that byte) and what reached the pipe (without the byte). A child still running 5 s after
// the fork (or after the byte; a minute without it) is killed.
void forkChild(const char *kind, int index)
{
    int out[2];
    if (pipe(out) != 0)
    {
        perror("host_forking_open: pipe");
        _exit(2);
    }
    fflush(nullptr);
    const Clock::time_point forked = Clock::now();
    const bool byFork = strcmp(kind, "_Fork") == 0;
    const bool sayingWhenItExits = strcmp(kind, "instance") == 0 || strcmp(kind, "editor") == 0 ||
                                   strncmp(kind, "closing", 7) == 0;
    const pid_t child = byFork ? _Fork() : fork();
    if (child == 0)
    {
        // Nothing that allocates before the exit: a child made by _Fork may have the allocator's
        // lock of a thread it does not have.
        inChild = true;
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        printf("output of child %d", index); // a pipe: kept in the buffer until it is flushed
        if (strcmp(kind, "_exit") == 0)
            _exit(21);
        if (strcmp(kind, "instance") == 0)
            ownInstance();
        if (strcmp(kind, "editor") == 0)
        {
            PluginHost *own = ownInstance();
            EditorWindow *window = new EditorWindow(*own, 100, 100); // its own X connection
            printf(window->open() ? "; its editor opened" : "; its editor was refused");
            window->close();
            own->unload();
        }
        if (strcmp(kind, "closing") == 0)
        {
            closeWhatItInherited();
            printf("; closed what it inherited");
        }
        if (strcmp(kind, "closing at exit") == 0)
            atexit([] { // runs before the library's handlers, registered earlier
                closeWhatItInherited();
                printf("; closed what it inherited at its exit");
            });
        if (sayingWhenItExits)
            (void)!write(STDOUT_FILENO, &exiting, 1);
        exit(21);
    }
    close(out[1]);
    std::string printed;
    int status = 0;
    bool ended = false;
    Clock::time_point from = forked;
    bool marked = !sayingWhenItExits;
    // Making the instance takes its time (the more under the sanitizers); the exit is what is
    // timed.
    while (!ended && Clock::now() - from < std::chrono::seconds(marked ? 5 : 60))
    {
        pollfd readable{out[0], POLLIN, 0};
        char buffer[256];
        if (poll(&readable, 1, 1) > 0)
        {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                printed.append(buffer, (size_t)n);
            const size_t mark = printed.find(exiting);
            if (!marked && mark != std::string::npos)
            {
                marked = true;
                from = Clock::now();
                printed.erase(mark, 1);
            }
        }
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    const double took = seconds(Clock::now() - from);
    if (!ended)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, (size_t)n);
    close(out[0]);
    const char *how = !ended ? "killed" : WIFEXITED(status) ? "status" : "signal";
    printf("child %s %d: %s %d after %.3f s, printed '%s'\n", kind, index, how,
           WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), took, printed.c_str());
}

void play(Instance (&instances)[2], int milliseconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    do
        for (Instance &instance : instances)
        {
            instance.host.render({}, 512);
            if (instance.editor != nullptr)
                instance.editor->run(5);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    while (Clock::now() < end);
}

void cpuOver2s(const char *after)
{
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    printf("cpu over 2 s after the %s children: %.3f s\n", after, cpuSeconds() - before);
}

// "closing": a child forked while a second thread's close is held at each point.
void forkWhileClosing()
{
    const char *const points[] = {"a close holds the workers' lock",
                                  "a close has stopped the worker"};
    int index = 0;
    for (const char *point : points)
        for (int repeat = 0; repeat < 3; ++repeat, ++index)
        {
            PluginHost host;
            if (!host.load(libraryPath))
            {
                fprintf(stderr, "host_forking_open: %s\n", host.error().c_str());
                _exit(2);
            }
            host.start(48000.0f, 512);
            for (int block = 0; block < 20; ++block)
                host.render({ScheduledMidi{0, 0x90, 60, 100, 0.0}}, 512);
            threadsWithoutTheWorker = threadCount();
            arm(point);
            std::thread closer([&host] { host.unload(); });
            if (heldWithin(std::chrono::seconds(20)))
                forkChild("exit", index);
            else
                printf("the close was never held where %s\n", point);
            releaseTheHold();
            closer.join();
        }
}
} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc == 3 || argc == 4 ? argv[2] : "";
    const int forks = argc == 4 ? atoi(argv[3]) : 20;
    if ((mode != "editors" && mode != "instances" && mode != "closed" && mode != "closing") ||
        forks <= 0)
    {
        fprintf(stderr, "usage: host_forking_open <plug-in library> "
                        "editors|instances|closed|closing [forks]\n");
        return 2;
    }
    atexit(hostExitHandler);
    libraryPath = argv[1];
    // Keeps the library loaded after the instances close, as hosts keep it.
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        fprintf(stderr, "host_forking_open: %s\n", dlerror());
        return 2;
    }
    if (mode == "closing")
    {
        forkWhileClosing();
        dlclose(library);
        printf("all closed\n");
        return 0;
    }
    {
        Instance instances[2];
        inherited = &instances;
        for (int i = 0; i < 2; ++i)
        {
            Instance &instance = instances[i];
            if (!instance.host.load(argv[1]))
            {
                fprintf(stderr, "host_forking_open: %s\n", instance.host.error().c_str());
                return 2;
            }
            instance.host.start(48000.0f, 512);
            instance.host.render({ScheduledMidi{0, 0x90, (unsigned char)(60 + 7 * i), 100, 0.0}},
                                 512);
            if (mode == "instances")
                continue;
            instance.editor = std::make_unique<EditorWindow>(instance.host, 40 * i, 40 * i);
            if (!instance.editor->open())
            {
                fprintf(stderr, "host_forking_open: %s\n", instance.editor->error().c_str());
                return 2;
            }
        }
        play(instances, 300);
        if (mode != "closed")
        {
            for (int i = 0; i < forks; ++i)
            {
                forkChild("_exit", i);
                play(instances, 20);
            }
            cpuOver2s("_exit");
            for (const char *kind : {"exit", "_Fork"})
                for (int i = 0; i < forks; ++i)
                {
                    forkChild(kind, i);
                    play(instances, 20);
                }
            for (const char *kind : {"instance", "editor", "closing", "closing at exit"})
            {
                const bool makesAnInstance = strncmp(kind, "closing", 7) != 0;
                if (strcmp(kind, "editor") == 0 && mode != "editors")
                    continue;
                for (int i = 0; i < (makesAnInstance ? instanceChildren : 5); ++i)
                {
                    forkChild(kind, i);
                    play(instances, 20);
                }
            }
            cpuOver2s("exit");
        }
        for (Instance &instance : instances)
        {
            if (instance.editor != nullptr)
                instance.editor->close();
            instance.host.unload();
        }
    }
    if (mode == "closed")
        forkChild("exit", 0);
    dlclose(library);
    printf("all closed\n");
    return 0;
}
