// "qel_dsp_interface_module": a whole engine inside one module of another graph. Inputs 1 and 2
// audio, 3 MIDI, 4 to 16 further channels; outputs 1 and 2 audio, 3 MIDI. The engine comes with
// setup message pointer (a t_sub_synth_setup); parameter 0 "Volume" fades it over 100 ms and
// "Param<n>" reach engine parameter n - 1. While the volume rests at 0 (or without an engine)
// the module is bypassed: silent, or passing its audio inputs through.
#pragma once

#include "modular/StandardModule.h"
#include "modular/setup_messages.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"

#include <vector>

class CSyncInputPort;

class QelDSPInterfaceModule : public StandardModule
{
public:
    static constexpr const char *typeName = "qel_dsp_interface_module";
    static constexpr int inputCount = 16;
    static constexpr int outputCount = 3;
    static constexpr int outputValueId = 10000; // engine output value i reports as 10000 + i

    ~QelDSPInterfaceModule() override;

    void setup(std::istream &args) override;
    void release() override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    QelDSPInterface *getEngine() const { return engine; }
    bool isSilentBypass() const { return silentBypass; }
    int engineParameterCount() const { return (int)engineParameters.size(); }

    // Registers a record as live while its setup message is sent to a module and its voices.
    class SetupScope
    {
    public:
        explicit SetupScope(const t_sub_synth_setup *newRecord);
        ~SetupScope();
        SetupScope(const SetupScope &) = delete;
        SetupScope &operator=(const SetupScope &) = delete;

    private:
        const t_sub_synth_setup *record;
    };

private:
    void makeEngine(const t_sub_synth_setup &record);
    void bypass(int numFrames, const float *in1, const float *in2, float *out1, float *out2);

    QelDSPInterface *(*factory)(const char *, lua_State *, CTypeRepository *) = nullptr;
    void (*destroyEngine)(QelDSPInterface *) = nullptr;
    QelDSPInterface *engine = nullptr; // owned through destroyEngine
    CSyncInputPort *sync = nullptr;
    bool cleared = false;            // the outputs were cleared once while bypassed
    bool resetWhileBypassed = false; // the engine was resumed once since the bypass began
    bool silentBypass = true;        // false: passthrough
    DirectSmoothParameter volume;
    std::vector<DirectParameter *> engineParameters; // "Param1" ...
};
