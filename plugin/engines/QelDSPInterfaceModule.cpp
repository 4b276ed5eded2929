/*
 * Runs a nested engine as one module and fades or bypasses it by a volume ramp. A setup message
 * supplies the factory; makeEngine calls it and mirrors the engine's parameters as module
 * parameters, whose changes parameterChanged passes on. Each block either goes through the engine
 * and, during a fade, is mixed sample by sample, or goes to bypass(). Two flags shared by
 * process() and bypass() make the clearing of the module's own buffers and the engine's resume
 * happen once per bypass.
 */
#include "plugin/engines/QelDSPInterfaceModule.h"

#include "modular/CSyncInputPort.h"
#include "modular/TempoInfo.h"
#include "modular/signals.h"
#include "plugin/LiveObjects.h"
#include "plugin/QelDSPInterface.h"

#include <string.h>
#include <string>

// handleMessage reads a setup record only while it is registered here, so the scope must outlive
// the sending of the message.
QelDSPInterfaceModule::SetupScope::SetupScope(const t_sub_synth_setup *newRecord)
    : record(newRecord)
{
    LiveObjects<t_sub_synth_setup>::add(record);
}

QelDSPInterfaceModule::SetupScope::~SetupScope()
{
    LiveObjects<t_sub_synth_setup>::remove(record);
}

// Frees only the parameter objects made by makeEngine; the engine itself is destroyed in
// release().
QelDSPInterfaceModule::~QelDSPInterfaceModule()
{
    for (DirectParameter *parameter : engineParameters)
        delete parameter;
}

void QelDSPInterfaceModule::setup(std::istream &)
{
    volume.index = 0;
    volume.name = "Volume";
    volume.minimum = -1.7e38f;
    volume.maximum = 1.7e38f;
    volume.ramp.current = volume.ramp.target = 1.0f;
    // At 48,000 Hz this gives 4800 steps.
    volume.ramp.rampLength = (int32_t)((float)getSampleRate() * 0.1f); // 100 ms
    addParameter(&volume, 0);
    engine = nullptr;
    sync = nullptr;
    silentBypass = true;
    // Both flags start true, so a bypass before the first processed block neither clears the
    // module's own buffers nor resumes the engine.
    cleared = true;
    resetWhileBypassed = true;
    setInputEventPort(3);
    setOutputEventPort(3);
}

void QelDSPInterfaceModule::release()
{
    if (engine != nullptr && destroyEngine != nullptr)
        destroyEngine(engine);
    // Cleared so that a second release() does not destroy the engine twice.
    engine = nullptr;
}

int QelDSPInterfaceModule::acceptsMessage(int kind)
{
    return kind == SETUP_POINTER || kind == SETUP_MODULE_MODE || kind == SETUP_HOST_SYNC;
}

int QelDSPInterfaceModule::handleMessage(int kind, va_list &args)
{
    switch (kind)
    {
        case SETUP_POINTER:
        {
            // Scripts may send other pointers this way: only a live setup record is read.
            const t_sub_synth_setup *record =
                LiveObjects<t_sub_synth_setup>::find(setup_read_pointer(args));
            // The first engine stays: a later record is ignored, yet the message still counts as
            // handled.
            if (record != nullptr && engine == nullptr)
                makeEngine(*record);
            return 1;
        }
        case SETUP_MODULE_MODE:
        {
            const char *text = setup_read_module_mode(args);
            if (text != nullptr && strcmp(text, "silent_bypass") == 0)
                silentBypass = true;
            else if (text != nullptr && strcmp(text, "passthrough_bypass") == 0)
                silentBypass = false;
            else
                return 0;
            return 1;
        }
        case SETUP_HOST_SYNC:
            sync = setup_read_host_sync(args);
            return 1;
        default:
            return 0;
    }
}

void QelDSPInterfaceModule::makeEngine(const t_sub_synth_setup &record)
{
    if (record.factory == nullptr)
        return;
    factory = record.factory;
    destroyEngine = record.destroy;
    engine = factory(record.creation_text != nullptr ? record.creation_text : "", record.L,
                     record.repository);
    if (engine == nullptr)
        return;
    const uint64_t count = engine->parameterCount();
    engineParameters.reserve((size_t)count);
    // Ids start at 1 because 0 is the volume. An engine with 3 parameters gets ids 1 to 3,
    // "Param1" to "Param3", for engine parameters 0 to 2. The second bound keeps the id within
    // int.
    for (uint64_t n = 1; n <= count && n <= (uint64_t)INT32_MAX; ++n)
    {
        DirectParameter *parameter = new DirectParameter();
        parameter->index = (int)n;
        parameter->name = "Param" + std::to_string(n);
        parameter->value = engine->getParameter(n - 1);
        parameter->minimum = -1.7e38f;
        parameter->maximum = 1.7e38f;
        engineParameters.push_back(parameter);
        addParameter(parameter, 0);
    }
}

void QelDSPInterfaceModule::parameterChanged(int id, intptr_t)
{
    // Id 0 is the volume, which acts through its ramp and does not reach the engine.
    if (id < 1 || engine == nullptr)
        return;
    if (Parameter *parameter = parameterById(id))
        engine->setParameter((uint64_t)(id - 1), parameter->getValue());
}

void QelDSPInterfaceModule::resetSmoothing()
{
    if (engine != nullptr)
        engine->resume((float)getSampleRate());
    volume.ramp.snapToTarget();
}

void QelDSPInterfaceModule::process(int numFrames)
{
    const float *in1 = inputBuffer(1);
    const float *in2 = inputBuffer(2);
    float *out1 = outputBuffer(1);
    float *out2 = outputBuffer(2);
    t_smooth_var &ramp = volume.ramp;
    // A running ramp keeps the engine processing even at level 0, otherwise a fade-in could not
    // begin. The negated comparison also sends a NaN level to bypass.
    if (engine == nullptr || (ramp.remaining <= 0 && !(ramp.current > 0.0f)))
    {
        bypass(numFrames, in1, in2, out1, out2);
        return;
    }
    float *inputs[16] = {};
    inputs[0] = (float *)in1;
    inputs[1] = (float *)in2;
    // Port k goes to slot k - 1. Slot 2 stays null because port 3 carries MIDI, which is passed
    // separately; unconnected ports are null as well.
    for (int k = 4; k <= 16; ++k)
        inputs[k - 1] = isInputConnected(k) ? inputBuffer(k) : nullptr;
    HostTimeInfo time; // stopped at position 0 and 120 BPM without a sync port
    if (sync != nullptr)
    {
        time.playing = sync->current.playing;
        time.position = sync->current.position;
        time.tempo = sync->current.tempo;
    }
    float *outputs[2] = {out1, out2};
    engine->process(midiInput(3), midiOutput(3), inputs, outputs, numFrames, 16, 2, &time);
    const uint64_t values = engine->outputParameterCount();
    // The bound keeps outputValueId + i from overflowing int.
    for (uint64_t i = 0; i < values && i < (uint64_t)(INT32_MAX - outputValueId); ++i)
        sendFloatToListener(outputValueId + (int)i, engine->getOutputParameter(i));

    if (ramp.remaining > 0)
    {
        // The whole block follows the fade, so a ramp that ends inside it is held at its target
        // instead of jumping back to the engine's full output.
        for (int i = 0; i < numFrames; ++i)
        {
            ramp.step();
            const float v = ramp.current;
            if (silentBypass)
            {
                out1[i] *= v;
                out2[i] *= v;
            }
            else
            {
                // Crossfades dry input with engine output: v = 0.25, input 0.8 and output 0.4 give
                // 0.6 + 0.1 = 0.7.
                out1[i] = (1.0f - v) * in1[i] + v * out1[i];
                out2[i] = (1.0f - v) * in2[i] + v * out2[i];
            }
        }
    }
    // The engine has run, so the next bypass has to clear and resume once more.
    cleared = false;
    resetWhileBypassed = false;
}

void QelDSPInterfaceModule::bypass(int numFrames, const float *in1, const float *in2, float *out1,
                                   float *out2)
{
    if (numFrames > 0 && out1 != nullptr && out2 != nullptr)
    {
        if (!silentBypass)
        {
            // memmove, because an output may share memory with its input.
            memmove(out1, in1, (size_t)numFrames * sizeof(float));
            memmove(out2, in2, (size_t)numFrames * sizeof(float));
        }
        else if (out1 == module_output_buffer(owner, 1) && out2 == module_output_buffer(owner, 2))
        {
            if (!cleared)
            {
                // Clears 512 floats rather than numFrames: the flag skips later clears, and a
                // later block may be longer than this one.
                memset(out1, 0, 512 * sizeof(float));
                memset(out2, 0, 512 * sizeof(float));
                cleared = true;
            }
        }
        else
        {
            // The flag covers only the module's own buffers, so other buffers are cleared on every
            // block.
            memset(out1, 0, (size_t)numFrames * sizeof(float));
            memset(out2, 0, (size_t)numFrames * sizeof(float));
        }
    }
    // Stands outside the buffer check, so the engine is resumed even when there are no frames or
    // no outputs.
    if (engine != nullptr && !resetWhileBypassed)
    {
        engine->resume((float)getSampleRate());
        resetWhileBypassed = true;
    }
}
