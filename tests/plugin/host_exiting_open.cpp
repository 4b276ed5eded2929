// A host that ends its process with exit while the plug-in is open, as hosts do that do not close
// every plug-in before they end: it loads the library named on the command line, plays a note,
// opens the editor on the X display when asked ("editor") or leaves it closed ("instance"), and
// calls exit(3) with everything still open, after letting the editor run for 300 ms or the
// milliseconds given. The process must end with the host's status, 3, or with the status a script
// ends it with first. "cycles": first, with the library loaded once, how many exit handlers (and
// static objects to destroy) the library registered as it loaded; then 20 times an instance, its
// editor open for a while, and both closed, printing for each cycle the library's registrations,
// the libraries unloaded, and the children forked as each dlclose of the cycle starts, which call
// exit(21) and must end with 21 within 1 s; then as "editor". "reopen": one such cycle, then an
// instance whose editor opens and the host calls exit(21) at once, or after the milliseconds given,
// all on one processor. "broad": with the library loaded once, one such cycle, then the broad
// editor session on an editor opened on its fixture, printing the library's registrations over
// it; then it exits with that editor open. "during-open MICROSECONDS first|later": a second thread
// calls exit(7) that long after the main thread starts the effEditOpen of the process's first
// editor, or of the first after an editor session has started and ended the GUI's runtime.
#include "tests/plugin/broad_editor_session.h"
#include "tools/testhost/EditorWindow.h"
#include "tools/testhost/PluginHost.h"

#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <mutex>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Every registration of the process passes through here on its way to the C library's: the address
// of what registered it is kept (the module handle given, or the caller's address).
namespace
{
constexpr int maxRegistrations = 1 << 16;
const void *registeredBy[maxRegistrations];
std::atomic<int> registrations{0};

void keepRegistration(const void *by)
{
    const int k = registrations.fetch_add(1);
    if (k < maxRegistrations)
        registeredBy[k] = by;
}

// How many of the registrations [from, to) the library named made.
int registrationsOf(const char *library, int from, int to)
{
    int count = 0;
    for (int k = from; k < to && k < maxRegistrations; ++k)
    {
        Dl_info info{};
        if (dladdr(registeredBy[k], &info) != 0 && info.dli_fname != nullptr &&
            strcmp(info.dli_fname, library) == 0)
            ++count;
    }
    return count;
}
} // namespace

extern "C" int __cxa_atexit(void (*function)(void *), void *argument, void *module) noexcept;

int __cxa_atexit(void (*function)(void *), void *argument, void *module) noexcept
{
    using Real = int (*)(void (*)(void *), void *, void *);
    static Real real = nullptr; // no guard: the first calls come before main, on one thread
    if (real == nullptr)
        real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_atexit"));
    keepRegistration(module);
    return real(function, argument, module);
}

// A library linked against a runtime that exports atexit (ThreadSanitizer's) calls it rather than
// the C library's own, which each module carries and which calls __cxa_atexit with the module.
extern "C" void *__dso_handle;

int atexit(void (*function)(void)) noexcept
{
    using Real = int (*)(void (*)(void));
    static Real real = nullptr;
    static bool lookedUp = false;
    if (!lookedUp)
    {
        real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "atexit"));
        lookedUp = true;
    }
    if (real == nullptr) // this program's own, through the C library's way
        return __cxa_atexit(reinterpret_cast<void (*)(void *)>(function), nullptr, &__dso_handle);
    keepRegistration(__builtin_return_address(0));
    return real(function);
}

int on_exit(void (*function)(int, void *), void *argument) noexcept
{
    using Real = int (*)(void (*)(int, void *), void *);
    static Real real = nullptr;
    if (real == nullptr)
        real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "on_exit"));
    keepRegistration(__builtin_return_address(0));
    return real(function, argument);
}

// The libraries unloaded: each runs __cxa_finalize with its own module handle as it goes.
std::atomic<int> unloads{0};

extern "C" void __cxa_finalize(void *module) noexcept;

void __cxa_finalize(void *module) noexcept
{
    using Real = void (*)(void *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_finalize"));
    if (module != nullptr)
        unloads.fetch_add(1);
    real(module);
}

// While set, a child is forked as each dlclose starts (JUCE's among them, as the GUI ends); the
// children are kept to be waited for.
namespace
{
using Clock = std::chrono::steady_clock;
std::atomic<bool> forkAtDlclose{false};
// In a child, whose copy of the host's stack belongs to a thread it does not have.
bool forkedChild = false;
std::mutex childrenLock;
std::vector<std::pair<pid_t, Clock::time_point>> children;

// How many of the children ended with 21 within 1 s of their fork; the others are killed.
int childrenEndedWith21()
{
    std::lock_guard<std::mutex> guard(childrenLock);
    int ended = 0;
    for (const auto &[pid, forked] : children)
    {
        int status = 0;
        pid_t waited = 0;
        while ((waited = waitpid(pid, &status, WNOHANG)) == 0 &&
               Clock::now() - forked < std::chrono::seconds(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (waited == 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            continue;
        }
        ended += WIFEXITED(status) && WEXITSTATUS(status) == 21 ? 1 : 0;
    }
    children.clear();
    return ended;
}
} // namespace

// The processes forked in the whole program (the library's calls come here too).
std::atomic<int> forks{0};

extern "C" pid_t fork() noexcept;

pid_t fork() noexcept
{
    using Real = pid_t (*)();
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fork"));
    forks.fetch_add(1);
    return real();
}

// LeakSanitizer asks this at the end: a child would see the host's objects as leaked.
extern "C" int __lsan_is_turned_off();

int __lsan_is_turned_off()
{
    return forkedChild ? 1 : 0;
}

extern "C" int dlclose(void *handle) noexcept;

int dlclose(void *handle) noexcept
{
    using Real = int (*)(void *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dlclose"));
    if (!forkAtDlclose.load() || forkedChild)
        return real(handle);
    // The fork is under way as the close starts, on a thread of its own; the child's exit writes
    // nothing of the host's.
    fflush(stdout);
    std::atomic<bool> forking{false};
    std::thread forker(
        [&]
        {
            forking.store(true);
            const pid_t pid = fork();
            if (pid == 0)
            {
                forkedChild = true;
                exit(21);
            }
            if (pid > 0)
            {
                std::lock_guard<std::mutex> guard(childrenLock);
                children.emplace_back(pid, Clock::now());
            }
        });
    while (!forking.load())
        std::this_thread::yield();
    const int result = real(handle);
    forker.join();
    return result;
}

// What the host leaves open at its exit, where the leak checker finds it (of external linkage, so
// that the stores stay).
PluginHost *keptHost = nullptr;
EditorWindow *keptEditor = nullptr;
Display *keptDisplay = nullptr;

namespace
{
// An instance of the library, started and kept; null with the error printed.
PluginHost *startedHost(const char *library)
{
    auto *host = new PluginHost;
    if (!host->load(library))
    {
        fprintf(stderr, "host_exiting_open: %s\n", host->error().c_str());
        return nullptr;
    }
    host->start(48000.0f, 512);
    return keptHost = host;
}

// The host's editor, open and kept; null with the error printed.
EditorWindow *openEditor(PluginHost &host)
{
    auto *editor = new EditorWindow(host);
    if (!editor->open())
    {
        fprintf(stderr, "host_exiting_open: %s\n", editor->error().c_str());
        return nullptr;
    }
    return keptEditor = editor;
}

// An instance that plays a note, its editor open for 150 ms, both closed; false with the error
// printed.
bool editorSession(const char *library)
{
    PluginHost host;
    if (!host.load(library))
    {
        fprintf(stderr, "host_exiting_open: %s\n", host.error().c_str());
        return false;
    }
    host.start(48000.0f, 512);
    host.render(scheduleNotes({Note{0.0, 60, 100, 0.1}}, 48000.0), 4800);
    EditorWindow editor(host);
    if (!editor.open())
    {
        fprintf(stderr, "host_exiting_open: %s\n", editor.error().c_str());
        return false;
    }
    editor.run(150);
    editor.close();
    host.unload();
    return true;
}
} // namespace

namespace
{
// exit(7) from a second thread `microseconds` after the main thread starts effEditOpen, which
// then waits for the process to end.
[[noreturn]] void exitDuringTheEditorsOpen(PluginHost &host, int microseconds)
{
    Display *const display = keptDisplay = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        fprintf(stderr, "host_exiting_open: cannot open the X display\n");
        exit(1);
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    std::atomic<bool> opening{false}, opened{false};
    std::thread exiter(
        [&]
        {
            while (!opening.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
            printf("exiting %d us into the editor's open, %s\n", microseconds,
                   opened.load() ? "after it returned" : "while it runs");
            fflush(stdout);
            exit(7);
        });
    opening.store(true);
    host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void *>(window));
    opened.store(true);
    exiter.join(); // never returns: the exit ends the process
    exit(1);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[2], "during-open") == 0 &&
        (strcmp(argv[4], "first") == 0 || strcmp(argv[4], "later") == 0))
    {
        if (strcmp(argv[4], "later") == 0 && !editorSession(argv[1]))
            return 1;
        PluginHost *const host = startedHost(argv[1]);
        if (host == nullptr)
            return 1;
        exitDuringTheEditorsOpen(*host, atoi(argv[3]));
    }
    std::string what = argc == 3 || argc == 4 ? argv[2] : "";
    const int editorMs = argc == 4 ? atoi(argv[3]) : 300;
    if ((what != "editor" && what != "instance" && what != "cycles" && what != "reopen" &&
         what != "broad") ||
        editorMs <= 0)
    {
        fprintf(stderr, "usage: host_exiting_open <plug-in library> "
                        "editor|instance|cycles|reopen|broad [editor milliseconds]\n"
                        "       host_exiting_open <plug-in library> during-open <microseconds> "
                        "first|later\n");
        return 1;
    }
    if (what == "reopen")
    {
        // On one processor the library's threads take turns as on a loaded machine, where a
        // thread starting just as the exit begins is no rare sight.
        cpu_set_t processors;
        if (sched_getaffinity(0, sizeof processors, &processors) == 0)
            for (int k = 0; k < CPU_SETSIZE; ++k)
                if (CPU_ISSET(k, &processors))
                {
                    CPU_ZERO(&processors);
                    CPU_SET(k, &processors);
                    sched_setaffinity(0, sizeof processors, &processors);
                    break;
                }
        if (!editorSession(argv[1]))
            return 1;
        PluginHost *const host = startedHost(argv[1]);
        EditorWindow *const editor = host != nullptr ? openEditor(*host) : nullptr;
        if (editor == nullptr)
            return 1;
        if (argc == 4)
            editor->run(editorMs);
        printf("exiting as the second session's editor opens\n");
        fflush(stdout);
        exit(21);
    }
    // Kept loaded from here on, as hosts keep it: the library registers its handlers once per
    // load.
    std::string loadedAs;
    if (what == "cycles" || what == "broad")
    {
        const int beforeLoad = registrations.load();
        void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        Dl_info info{};
        if (library == nullptr || dladdr(dlsym(library, "VSTPluginMain"), &info) == 0 ||
            info.dli_fname == nullptr)
        {
            fprintf(stderr, "host_exiting_open: the library cannot be loaded\n");
            return 1;
        }
        loadedAs = info.dli_fname;
        printf("at load: %d registration(s) by the library\n",
               registrationsOf(loadedAs.c_str(), beforeLoad, registrations.load()));
    }
    if (what == "cycles")
    {
        for (int cycle = 1; cycle <= 20; ++cycle)
        {
            const int before = registrations.load();
            const int unloadsBefore = unloads.load();
            forkAtDlclose.store(true);
            const bool done = editorSession(argv[1]);
            forkAtDlclose.store(false);
            if (!done)
                return 1;
            const int forked = (int)children.size();
            const int ended = childrenEndedWith21();
            printf("cycle %d: %d registration(s) by the library, %d unload(s), %d of %d "
                   "child(ren) forked at a dlclose ended with 21 within 1 s\n",
                   cycle, registrationsOf(loadedAs.c_str(), before, registrations.load()),
                   unloads.load() - unloadsBefore, ended, forked);
        }
        what = "editor";
    }
    // Never deleted: the host ends without closing anything.
    PluginHost *const host = startedHost(argv[1]);
    if (host == nullptr)
        return 1;
    host->render(scheduleNotes({Note{0.0, 60, 100, 0.1}}, 48000.0), 4800);
    if (what == "editor")
    {
        EditorWindow *const editor = openEditor(*host);
        if (editor == nullptr)
            return 1;
        editor->run(editorMs);
    }
    if (what == "broad")
    {
        // The library's thread stops are registered by the first instance and editor.
        if (!editorSession(argv[1]))
            return 1;
        const int afterAFirstSession = registrations.load();
        EditorWindow *const editor = openEditor(*host);
        std::string error;
        if (editor == nullptr)
            return 1;
        // Counted from the editor's open, which starts JUCE (and its look for the desktop's theme).
        const int forksBefore = forks.load();
        if (!runBroadEditorSession(*editor, error))
        {
            fprintf(stderr, "host_exiting_open: %s\n", error.c_str());
            return 1;
        }
        printf("over the broad session: %d registration(s) by the library, %d fork(s) after "
               "the editor opened\n",
               registrationsOf(loadedAs.c_str(), afterAFirstSession, registrations.load()),
               forks.load() - forksBefore);
        what = "editor";
    }
    printf("exiting with the %s open\n", what.c_str());
    fflush(stdout);
    exit(3);
}
