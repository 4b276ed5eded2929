// "multi_module_proxy": runs a list of modules as an insert loop at its own place in the
// processing order. Inputs 1-2 are sent out on outputs 3-4, the listed modules (taken out of the
// graph's own processing by setup message multi_pointer) run, and inputs 3-4 return on
// outputs 1-2.
#pragma once

#include "modular/StandardModule.h"

#include <vector>

class EffectController : public StandardModule
{
public:
    static constexpr const char *typeName = "multi_module_proxy";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 4;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    const std::vector<t_module *> &getModules() const { return modules; }

private:
    std::vector<t_module *> modules; // not owned: the graph owns them
};
