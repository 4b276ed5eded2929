// "mono_time_saver": wakes the CPU time saver it is given (setup message cpu_time_saver) as soon
// as any of its four inputs reaches the saver's threshold while the saver sleeps.
#pragma once

#include "modular/StandardModule.h"
#include "modular/time_saver.h"

class MonoTimeSaver : public StandardModule
{
public:
    static constexpr const char *typeName = "mono_time_saver";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 0;

    void process(int numFrames) override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    const t_time_saver *getSaver() const { return saver; }
    float getThreshold() const { return threshold; }

private:
    t_time_saver *saver = nullptr;
    float threshold = 1e-7f; // replaced by the saver's own when one is attached
};
