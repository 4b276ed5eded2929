// A host that closes its plug-in from its own exit code, as hosts do that own their plug-ins in a
// global object or close them from an atexit handler: it loads the library named on the command
// line, makes an instance, plays a block, then 1000 more of 16 frames with a getParameter and a
// setParameter before each, counting the library's requests for the process's id, and with the
// editor "open" (left open), "reopened" (opened, then closed with the instance kept), "never"
// opened, or "paint-exit" (open, until the editor's script ends the process from its paint), writes
// its last line to an unsynchronised std::cout, unflushed, and calls exit(7). Its closer then
// closes the editor, suspends and closes the instance and unloads the library, each call printed as
// it returns: a "global" object made before main, an atexit handler registered "before-load"
// (before the dlopen), or one registered "after-instance"; first it says whether JUCE's timer
// thread still runs, asks for a new instance and, with the editor closed, for an editor again, and
// says whether it got them. With "calling-threads" last, 16 threads of its own call getParameter,
// setParameter and effGetParamDisplay in a loop from before the exit until the process ends. At the
// very end it prints how many FreeType libraries the plug-in released (the editor's fonts keep
// theirs until the process's end) and, with those threads, how many calls they made once the closer
// had begun and whether every text those answered was empty.
#include "platform/vst2/vst2_interface.h"

#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <iostream>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Written with write(2): by the end the C++ streams may be gone, and stdio is the host's own.
void say(const std::string &line)
{
    const std::string text = "host_closing_at_exit: " + line + "\n";
    (void)!write(STDERR_FILENO, text.data(), text.size());
}

std::atomic<int> freetypeReleased{0};
bool callingThreads = false;
std::atomic<long> callsAfterTheCloser{0};
std::atomic<bool> aTextAfterTheCloser{false};

// Registered before anything else, so it runs last of all.
void reportTheEnd()
{
    say("at the end: " + std::to_string(freetypeReleased.load()) +
        " FreeType librar(ies) released");
    if (callingThreads)
        say(std::string(callsAfterTheCloser.load() > 0 ? "calls went on" : "no call went on") +
            " after the closer began; " +
            (aTextAfterTheCloser.load() ? "a text answered then was not empty"
                                        : "every text answered then was empty"));
}

__attribute__((constructor(101))) void registerTheReport()
{
    atexit(reportTheEnd);
}

// Read from the system's list of the process's threads, whatever started them.
bool aThreadIsNamed(const std::string &name)
{
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    bool found = false;
    while (const dirent *task = readdir(tasks))
    {
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string line;
        found = found || (std::getline(comm, line) && line == name);
    }
    closedir(tasks);
    return found;
}

VstIntPtr answerHost(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr, void *, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

using Entry = AEffect *(*)(audioMasterCallback);

// What the closer closes.
struct Plugin
{
    void *library = nullptr;
    Entry entry = nullptr;
    AEffect *effect = nullptr;
    AEffect *another = nullptr; // kept: a host that got it would close it later
    Display *display = nullptr;
    Window window = 0;
    bool editorOpen = false;
    // Set as the closer starts: an exit from the editor's thread runs it while the host idles the
    // editor, which then stops.
    std::atomic<bool> closing{false};

    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void *ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
    }

    void closeAll()
    {
        closing.store(true);
        // The calling threads get their turn after the end began, however loaded the machine.
        for (int waited = 0; callingThreads && callsAfterTheCloser.load() == 0 && waited < 20000;
             ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        say(aThreadIsNamed("JUCE Timer") ? "a JUCE Timer thread runs"
                                         : "no JUCE Timer thread runs");
        if (effect != nullptr)
        {
            another = entry(answerHost);
            say(another != nullptr ? "a new instance was made" : "a new instance was refused");
            if (window != 0 && !editorOpen)
                say("a new effEditOpen answered " +
                    std::to_string(dispatch(effEditOpen, 0, reinterpret_cast<void *>(window))));
            if (editorOpen)
            {
                dispatch(effEditClose);
                say("effEditClose returned");
            }
            dispatch(effMainsChanged, 0);
            say("suspend returned");
            say("effClose answered " + std::to_string(dispatch(effClose)));
        }
        if (library != nullptr)
        {
            say("dlclose answered " + std::to_string(dlclose(library)));
            library = nullptr;
        }
    }
};

Plugin plugin;

// A host thread that automates and shows parameters through the exit and after it.
void callThroughTheEnd()
{
    for (;;)
        for (VstInt32 i = 0; i < plugin.effect->numParams; ++i)
        {
            // Read before the calls: a call begun once the closer runs began after the end.
            const bool afterTheCloser = plugin.closing.load();
            plugin.effect->setParameter(plugin.effect, i,
                                        plugin.effect->getParameter(plugin.effect, i));
            char text[64] = "unanswered";
            plugin.effect->dispatcher(plugin.effect, effGetParamDisplay, i, 0, text, 0.0f);
            if (afterTheCloser)
            {
                callsAfterTheCloser.fetch_add(1);
                if (text[0] != '\0')
                    aTextAfterTheCloser.store(true);
            }
        }
}

// The host's global object whose destructor closes the plug-in (made before main).
struct ClosingAtDestruction
{
    bool armed = false;
    ~ClosingAtDestruction()
    {
        if (armed)
            plugin.closeAll();
    }
};
ClosingAtDestruction globalCloser;

void closeFromAtexit()
{
    plugin.closeAll();
}

void idleEditor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (plugin.closing.load())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        while (XPending(plugin.display) > 0)
        {
            XEvent event;
            XNextEvent(plugin.display, &event);
        }
        plugin.dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool openEditor()
{
    plugin.display = XOpenDisplay(nullptr);
    if (plugin.display == nullptr)
        return false;
    ERect *rect = nullptr;
    if (plugin.dispatch(effEditGetRect, 0, &rect) == 0 || rect == nullptr)
        return false;
    plugin.window = XCreateSimpleWindow(plugin.display, DefaultRootWindow(plugin.display), 0, 0,
                                        (unsigned)(rect->right - rect->left),
                                        (unsigned)(rect->bottom - rect->top), 0, 0, 0);
    XMapWindow(plugin.display, plugin.window);
    XSync(plugin.display, False);
    plugin.editorOpen =
        plugin.dispatch(effEditOpen, 0, reinterpret_cast<void *>(plugin.window)) != 0;
    return plugin.editorOpen;
}
} // namespace

// The plug-in's FreeType calls come here first: the program's exported symbols stand before the
// library's own dependencies. So do its requests for the process's id, counted.
extern "C" int FT_Done_FreeType(void *library);
extern "C" pid_t getpid(void);

std::atomic<long> processIdRequests{0};

pid_t getpid(void)
{
    processIdRequests.fetch_add(1);
    return (pid_t)syscall(SYS_getpid);
}

int FT_Done_FreeType(void *library)
{
    using Real = int (*)(void *);
    static Real real = nullptr;
    if (real == nullptr)
        if (void *freetype = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_NOLOAD))
            real = reinterpret_cast<Real>(dlsym(freetype, "FT_Done_FreeType"));
    freetypeReleased.fetch_add(1);
    return real != nullptr ? real(library) : 0;
}

int main(int argc, char **argv)
{
    std::ios_base::sync_with_stdio(false);
    const bool argumentsFit = argc == 4 || argc == 5;
    const std::string closer = argumentsFit ? argv[2] : "";
    const std::string editor = argumentsFit ? argv[3] : "";
    callingThreads = argc == 5 && std::string(argv[4]) == "calling-threads";
    if ((closer != "global" && closer != "before-load" && closer != "after-instance") ||
        (editor != "open" && editor != "reopened" && editor != "never" && editor != "paint-exit") ||
        (argc == 5 && !callingThreads))
    {
        fprintf(stderr, "usage: host_closing_at_exit <plug-in library> "
                        "global|before-load|after-instance open|reopened|never|paint-exit "
                        "[calling-threads]\n");
        return 1;
    }
    globalCloser.armed = closer == "global";
    if (closer == "before-load")
        atexit(closeFromAtexit);
    plugin.library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    plugin.entry = plugin.library != nullptr
                       ? reinterpret_cast<Entry>(dlsym(plugin.library, "VSTPluginMain"))
                       : nullptr;
    plugin.effect = plugin.entry != nullptr ? plugin.entry(answerHost) : nullptr;
    if (plugin.effect == nullptr)
    {
        say("no instance");
        return 1;
    }
    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, nullptr, 48000.0f);
    plugin.dispatch(effSetBlockSize, 512);
    plugin.dispatch(effMainsChanged, 1);
    std::vector<float> left(512), right(512);
    float *outputs[] = {left.data(), right.data()};
    plugin.effect->processReplacing(plugin.effect, nullptr, outputs, 512);
    // The calls a host makes all the time, as an automating host at small blocks makes them.
    const long requestsBefore = processIdRequests.load();
    for (int k = 0; k < 1000; ++k)
    {
        plugin.effect->setParameter(plugin.effect, k % plugin.effect->numParams,
                                    plugin.effect->getParameter(plugin.effect, 0));
        plugin.effect->processReplacing(plugin.effect, nullptr, outputs, 16);
    }
    say(std::to_string(processIdRequests.load() - requestsBefore) +
        " process id request(s) over 3000 parameter and rendering calls");
    if (closer == "after-instance")
        atexit(closeFromAtexit);
    if (editor != "never")
    {
        if (!openEditor())
        {
            say("no editor");
            return 1;
        }
        if (editor == "paint-exit")
        {
            std::cout << "the host's last line, before the editor's paint ends it\n";
            idleEditor(20000);
            say("the editor's script did not end the process");
            return 1;
        }
        idleEditor(300);
        if (editor == "reopened")
        {
            plugin.dispatch(effEditClose);
            plugin.editorOpen = false;
        }
    }
    for (int k = 0; callingThreads && k < 16; ++k)
        std::thread(callThroughTheEnd).detach();
    std::cout << "the host's last line, before exit(7)\n";
    exit(7);
}
