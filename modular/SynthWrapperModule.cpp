/*
 * Lets a whole Synth act as one module of an outer graph. handleMessage stores the MIDI bus, audio
 * source and output pair until process hands them to the embedded graph's render. With own ports,
 * audio comes from and goes to the module's port buffers instead, and the audio messages are
 * refused.
 */
#include "modular/SynthWrapperModule.h"

#include "modular/FloatBufferAudioInSource.h"
#include "modular/Synth.h"
#include "parameters/Parameter.h"


void SynthWrapperModule::useOwnPorts(int leftIn, int rightIn, int leftOut, int rightOut)
{
    ownPorts = true;
    leftInput = leftIn;
    rightInput = rightIn;
    leftOutput = leftOut;
    rightOutput = rightOut;
}

void SynthWrapperModule::addOwnParameter(Parameter *parameter, int flags)
{
    if (parameter == nullptr)
        return;
    // From here on release deletes the parameter, so the caller must not.
    ownParameters.push_back(parameter);
    addParameter(parameter, flags);
}

void SynthWrapperModule::release()
{
    for (Parameter *parameter : ownParameters)
        delete parameter;
    ownParameters.clear();
}

int SynthWrapperModule::acceptsMessage(int kind)
{
    // For MIDI, Synth reads this 1 as a channel plus one and subscribes bus channel 0.
    if (kind == SETUP_MIDI_IN || kind == SETUP_HOST_SYNC)
        return 1;
    return !ownPorts && (kind == SETUP_AUDIO_IN || kind == SETUP_AUDIO_OUT) ? 1 : 0;
}

int SynthWrapperModule::handleMessage(int kind, va_list &args)
{
    switch (kind)
    {
        case SETUP_MIDI_IN:
            bus = setup_read_midi_in(args).bus;
            return 1;
        case SETUP_AUDIO_IN:
            if (!ownPorts)
                source = setup_read_audio_in(args);
            return 0;
        case SETUP_AUDIO_OUT:
            if (!ownPorts)
            {
                // Copied so that process can step the pointers without moving the host's pair. A
                // null pair clears both outputs, so stale pointers are not written through.
                const t_output_pair *pair = setup_read_output_pair(args);
                outputs = pair != nullptr ? *pair : t_output_pair{nullptr, nullptr};
            }
            return 0;
        case SETUP_HOST_SYNC:
            if (graph != nullptr)
                graph->broadcastGraphResource(setup_read_host_sync(args));
            return 0;
        default:
            return 0;
    }
}

void SynthWrapperModule::process(int numFrames)
{
    if (graph == nullptr)
        return;
    if (!ownPorts)
    {
        graph->render(bus, &outputs, numFrames, source);
        // The host sends the pair once per chunk but calls process per sub-block: with 512, 512
        // and 176 frames, writing starts at 0, 512 and 1024.
        if (outputs.left != nullptr)
            outputs.left += numFrames;
        if (outputs.right != nullptr)
            outputs.right += numFrames;
        return;
    }
    const float *left = leftInput > 0 ? inputBuffer(leftInput) : nullptr;
    const float *right = rightInput > 0 ? inputBuffer(rightInput) : nullptr;
    t_output_pair own{leftOutput > 0 ? outputBuffer(leftOutput) : nullptr,
                      rightOutput > 0 ? outputBuffer(rightOutput) : nullptr};
    // The left input decides: without it the graph gets no source, even if a right port is set.
    if (left == nullptr)
    {
        graph->render(bus, &own, numFrames, nullptr);
        return;
    }
    const float *channels[2] = {left, right != nullptr ? right : left};
    // Lives for this call alone, so the graph's modules must not keep it.
    FloatBufferAudioInSource input(channels, 2);
    graph->render(bus, &own, numFrames, &input);
}

// Any parameter of the module's list counts, those a subclass keeps as members too.
void SynthWrapperModule::parameterChanged(int id, intptr_t how)
{
    Parameter *parameter = parameterById(id);
    if (parameter != nullptr)
        onOwnParameterChanged(id, parameter, how != PARAMETER_SET_BY_MESSAGE);
}

void SynthWrapperModule::onOwnParameterChanged(int, Parameter *, bool) {}

void SynthWrapperModule::resetSmoothing()
{
    if (graph != nullptr)
        graph->reset();
}

void SynthWrapperModule::write(const t_message &) {}
