// A host that ends its process with exit while the plug-in is open, as hosts do that do not close
// every plug-in before they end: it loads the library named on the command line, plays a note,
// opens the editor on the X display when asked ("editor") or leaves it closed ("instance"), and
// calls exit(3) with everything still open, after letting the editor run for 300 ms or the
// milliseconds given. The process must end with the host's status, 3, or with the status a script
// ends it with first. "cycles": first 20 times an instance, its editor open for a while, and both
// closed, printing how many exit handlers (and static objects to destroy) the library registered
// in each cycle; then as "editor".
#include "tools/testhost/EditorWindow.h"
#include "tools/testhost/PluginHost.h"

#include <atomic>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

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

int main(int argc, char **argv)
{
    std::string what = argc == 3 || argc == 4 ? argv[2] : "";
    const int editorMs = argc == 4 ? atoi(argv[3]) : 300;
    if ((what != "editor" && what != "instance" && what != "cycles") || editorMs <= 0)
    {
        fprintf(stderr, "usage: host_exiting_open <plug-in library> editor|instance|cycles "
                        "[editor milliseconds]\n");
        return 1;
    }
    if (what == "cycles")
    {
        // Kept loaded across the cycles, as hosts keep it: the library registers its handlers
        // once per load.
        void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        Dl_info info{};
        if (library == nullptr || dladdr(dlsym(library, "VSTPluginMain"), &info) == 0 ||
            info.dli_fname == nullptr)
        {
            fprintf(stderr, "host_exiting_open: the library cannot be loaded\n");
            return 1;
        }
        const std::string loadedAs = info.dli_fname;
        for (int cycle = 1; cycle <= 20; ++cycle)
        {
            const int before = registrations.load();
            {
                PluginHost cycleHost;
                if (!cycleHost.load(argv[1]))
                {
                    fprintf(stderr, "host_exiting_open: %s\n", cycleHost.error().c_str());
                    return 1;
                }
                cycleHost.start(48000.0f, 512);
                cycleHost.render(scheduleNotes({Note{0.0, 60, 100, 0.1}}, 48000.0), 4800);
                EditorWindow editor(cycleHost);
                if (!editor.open())
                {
                    fprintf(stderr, "host_exiting_open: %s\n", editor.error().c_str());
                    return 1;
                }
                editor.run(150);
                editor.close();
                cycleHost.unload();
            }
            printf("cycle %d: %d registration(s) by the library\n", cycle,
                   registrationsOf(loadedAs.c_str(), before, registrations.load()));
        }
        what = "editor";
    }
    // Never deleted: the host ends without closing anything.
    auto *host = new PluginHost;
    if (!host->load(argv[1]))
    {
        fprintf(stderr, "host_exiting_open: %s\n", host->error().c_str());
        return 1;
    }
    host->start(48000.0f, 512);
    host->render(scheduleNotes({Note{0.0, 60, 100, 0.1}}, 48000.0), 4800);
    if (what == "editor")
    {
        auto *editor = new EditorWindow(*host);
        if (!editor->open())
        {
            fprintf(stderr, "host_exiting_open: %s\n", editor->error().c_str());
            return 1;
        }
        editor->run(editorMs);
    }
    printf("exiting with the %s open\n", what.c_str());
    fflush(stdout);
    exit(3);
}
