// The product instrument opened several times in one process, as a project with many instances
// loads it: the resident memory (VmRSS) that the library alone holds, what each instance adds
// once created and resumed at 48 kHz, the time its creation (VSTPluginMain) and its resume take,
// and the resident memory left above the library's once every instance is closed. Counters:
// instance_1_* for the first instance, later_* the mean and largest over those after it.
#include "tools/testhost/PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <memory>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
constexpr int instanceCount = 8;

double residentMegabytes()
{
    FILE *status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0.0;
    char line[256];
    double kilobytes = 0.0;
    while (fgets(line, sizeof line, status) != nullptr)
        if (strncmp(line, "VmRSS:", 6) == 0)
            kilobytes = atof(line + 6);
    fclose(status);
    return kilobytes / 1024.0;
}

double millisecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
        .count();
}

void PluginProductInstrumentInstances(benchmark::State &state)
{
    setenv("PROGRAMFILES", QEL_TEST_PROGRAMS, 1);
    const std::string library =
        std::string(QEL_TEST_PROGRAMS) +
        "/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64/oxlin_parvek_kp5_vst.so";
    // Held open across the run, so every instance finds the library loaded.
    void *loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr)
    {
        state.SkipWithError(dlerror());
        return;
    }
    double libraryOnly = 0.0, closed = 0.0;
    std::vector<double> added, created, resumed;
    for (auto _ : state)
    {
        added.clear();
        created.clear();
        resumed.clear();
        libraryOnly = residentMegabytes();
        std::vector<std::unique_ptr<PluginHost>> hosts;
        double before = libraryOnly;
        for (int i = 0; i < instanceCount; ++i)
        {
            hosts.emplace_back(new PluginHost());
            auto began = std::chrono::steady_clock::now();
            if (!hosts.back()->load(library))
            {
                state.SkipWithError(hosts.back()->error().c_str());
                dlclose(loaded);
                return;
            }
            created.push_back(millisecondsSince(began));
            began = std::chrono::steady_clock::now();
            hosts.back()->start(48000.0f, 512);
            resumed.push_back(millisecondsSince(began));
            hosts.back()->render({}, 512);
            const double now = residentMegabytes();
            added.push_back(now - before);
            before = now;
        }
        hosts.clear();
        closed = residentMegabytes() - libraryOnly;
    }
    dlclose(loaded);
    const auto mean = [](const std::vector<double> &v)
    {
        double sum = 0.0;
        for (size_t i = 1; i < v.size(); ++i)
            sum += v[i];
        return sum / (double)(v.size() - 1);
    };
    const auto largest = [](const std::vector<double> &v)
    { return *std::max_element(v.begin() + 1, v.end()); };
    state.counters["library_only_MB"] = libraryOnly;
    state.counters["instance_1_MB"] = added[0];
    state.counters["instance_1_create_ms"] = created[0];
    state.counters["instance_1_resume_ms"] = resumed[0];
    state.counters["later_mean_MB"] = mean(added);
    state.counters["later_max_MB"] = largest(added);
    state.counters["later_mean_create_ms"] = mean(created);
    state.counters["later_max_create_ms"] = largest(created);
    state.counters["later_mean_resume_ms"] = mean(resumed);
    state.counters["all_closed_above_library_MB"] = closed;
}
} // namespace

BENCHMARK(PluginProductInstrumentInstances)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
