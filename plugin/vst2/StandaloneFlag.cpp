#include "plugin/vst2/StandaloneFlag.h"

#include <atomic>

namespace
{
std::atomic<bool> standalone{false};
}

void markStandaloneProcess()
{
    standalone.store(true);
}

bool isStandaloneProcess()
{
    return standalone.load();
}
