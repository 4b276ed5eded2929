// Host processes that load the installed plug-in through the VST 3 library and play it, as hosts
// run in practice: killed while playing, or several at once. The wrapper's private copies of the
// shared library must neither pile up nor be taken from a host that still runs them.
#include "tests/wrappers/AudioChecks.h"
#include "tests/wrappers/ChildReporting.h"
#include "tests/wrappers/Vst3Process.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <algorithm>
#include <fstream>
#include <poll.h>
#include <stdio.h>
#include <unistd.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// The file of the shared library that this process runs, as its memory map names it.
std::string mappedSharedLibrary()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        int pathAt = 0;
        char skip[5][64];
        if (sscanf(line.c_str(), "%63s %63s %63s %63s %63s %n", skip[0], skip[1], skip[2], skip[3],
                   skip[4], &pathAt) == 5 &&
            line.find("Oxlin Parvek KP-5 Shared.bin", static_cast<size_t>(pathAt)) !=
                std::string::npos)
            return line.substr(static_cast<size_t>(pathAt));
    }
    return std::string();
}

// The body of a host process: loads the VST 3 library, plays a held note and, once it sounds,
// reports the file it runs and plays on until it is killed or told to quit; after quitting it
// closes everything, and exits with 0 when every block was finite and the note sounded.
[[noreturn]] void runHost(int report, int commands)
{
    void *library = dlopen(QEL_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto entry = library != nullptr
                     ? reinterpret_cast<bool (*)(void *)>(dlsym(library, "ModuleEntry"))
                     : nullptr;
    if (entry == nullptr || !entry(library))
        _exit(10);
    auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(library, "GetPluginFactory"));
    IPluginFactory *factory = getFactory != nullptr ? getFactory() : nullptr;
    PClassInfo info;
    void *object = nullptr;
    if (factory == nullptr || factory->getClassInfo(0, &info) != kResultOk ||
        factory->createInstance(info.cid, IComponent::iid, &object) != kResultOk)
        _exit(11);
    auto *component = static_cast<IComponent *>(object);
    FUnknownPtr<IAudioProcessor> processor(component);
    ProcessSetup setup = {kRealtime, kSample32, blockSize, rate};
    if (component->initialize(nullptr) != kResultOk || !processor ||
        processor->setupProcessing(setup) != kResultOk || component->setActive(true) != kResultOk)
        _exit(12);

    float peak = 0.0f;
    bool finite = true;
    bool reported = false;
    for (int played = 0;; ++played)
    {
        EventList events;
        if (played == 0)
            events.events.push_back(noteOn(0, 0, 69, 0.8f));
        for (const auto &channel : processBlock(*processor, {blockSize, &events}))
        {
            peak = std::max(peak, peakOf(channel));
            finite = finite && std::all_of(channel.begin(), channel.end(),
                                           [](float s) { return std::isfinite(s); });
        }
        if (!reported && peak > 0.01f)
        {
            const std::string line = mappedSharedLibrary() + "\n";
            if (write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                _exit(13);
            close(report);
            reported = true;
        }
        pollfd waiting = {commands, POLLIN, 0};
        if (reported && poll(&waiting, 1, 0) > 0)
            break;
        if (!reported && played > 10 * static_cast<int>(rate / blockSize))
            _exit(14); // ten seconds without a sound
    }
    component->setActive(false);
    component->terminate();
    component->release();
    factory->release();
    auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
    if (moduleExit == nullptr || !moduleExit())
        _exit(15);
    dlclose(library);
    _exit(finite ? 0 : 16);
}

// A host process playing through the VST 3 library; the file it runs once it plays.
class HostProcess : public ChildReporting
{
public:
    HostProcess() : ChildReporting(runHost) {}

    const std::string &copy = reported;
};

class Vst3HostProcesses : public ::testing::Test
{
protected:
    // Every copy of the shared library in the runtime and the temporary-files folders.
    std::vector<std::string> copies() const
    {
        std::vector<std::string> found;
        for (const TempFolder *folder : {&product.runtime, &product.temporary})
            for (const auto &entry : std::filesystem::recursive_directory_iterator(folder->path()))
                if (!entry.is_directory() &&
                    entry.path().filename().string().find("Oxlin Parvek KP-5 Shared.bin") !=
                        std::string::npos)
                    found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    FakeProduct product{FakeProduct::CopyOfInstalled{}};
};
} // namespace

TEST_F(Vst3HostProcesses, KilledHostsLeaveAtMostOneCopyAndTheNextHostPlays)
{
    for (bool withRuntime : {true, false})
    {
        SCOPED_TRACE(withRuntime ? "runtime folder" : "no runtime folder");
        ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR",
                                        withRuntime ? product.runtime.path().c_str() : nullptr);
        for (int killed = 1; killed <= 4; ++killed)
        {
            HostProcess host;
            ASSERT_FALSE(host.copy.empty()) << "host " << killed << " did not play";
            EXPECT_NE(host.copy.find("/Oxlin Parvek KP-5 Shared.bin."), std::string::npos)
                << host.copy;
            host.kill();
            EXPECT_LE(copies().size(), 1u) << "after " << killed << " killed hosts";
        }
        HostProcess fifth;
        ASSERT_FALSE(fifth.copy.empty()) << "the fifth host did not play";
        EXPECT_EQ(copies(), std::vector<std::string>{fifth.copy});
        EXPECT_EQ(fifth.quit(), 0);
        EXPECT_EQ(copies(), std::vector<std::string>{});
    }
}

TEST_F(Vst3HostProcesses, TwoHostsAtOnceEachKeepTheirOwnCopy)
{
    HostProcess first;
    HostProcess second;
    ASSERT_FALSE(first.copy.empty());
    ASSERT_FALSE(second.copy.empty());
    EXPECT_NE(first.copy, second.copy);
    std::vector<std::string> both = {first.copy, second.copy};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(copies(), both);
    EXPECT_EQ(first.quit(), 0);
    EXPECT_EQ(copies(), std::vector<std::string>{second.copy});
    EXPECT_EQ(second.quit(), 0);
    EXPECT_EQ(copies(), std::vector<std::string>{});
}
