// "direct_param_proxy": drives one parameter of another module of its graph from input 1 (read
// once per block): InputFactor x input + ParamValue, sent as a plain value whenever the input or
// its own parameters change. The target is set by setup message 16 (module, parameter id); each
// voice of the proxy drives the voice of the target at the same position.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectParameter.h"

class DirectParamProxy : public StandardModule
{
public:
    static constexpr const char *typeName = "direct_param_proxy";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 0;

    enum ParameterId
    {
        paramValueId = 1,
        inputFactorId = 2,
    };

    void setup(std::istream &args) override;
    void release() override;
    void process(int numFrames) override;
    void processIdle(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    // Kind 16 only.
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    const t_module *getTarget() const { return target; }

private:
    void bind(t_module *module, int id);
    void follow(intptr_t source);
    void send(intptr_t source);

    DirectParameter paramValue;
    DirectParameter inputFactor;
    // Only a module of this proxy's own graph, checked again before every call into it.
    t_module *target = nullptr;
    int32_t targetId = 0;
    float lastInput = 0.0f;
    bool active = false;  // the last block came through process, not processIdle
    bool sending = false; // a target that answers by changing this proxy is not sent to again
};
