/*
 * Supplies the default operations of class-based modules and links each object to its module
 * record. bind stores the record first; the accessors, parameter registration and listener calls
 * then work through it. A block enters at processSplit, which cuts it at the trigger input's
 * crossings and hands each piece to process or processIdle through runSegment. The shared
 * segmentOffset moves along with the pieces, so the buffer accessors point at the start of the
 * current one.
 */
#include "modular/StandardModule.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_text.h"
#include "parameters/Parameter.h"

// Segment lengths collected before the first segment runs; a block with more crossings runs the
// collected segments and goes on collecting from there.
#define SEGMENT_TABLE_SIZE 256

void StandardModule::readPortCounts(std::istream &args, unsigned &inputs, unsigned &outputs)
{
    // Takes the first two numbers and leaves the rest of the stream unread: from "2 1 0.5" it
    // reads two inputs and one output, and 0.5 is still to come.
    args >> inputs >> outputs;
}

void StandardModule::setup(std::istream &) {}

void StandardModule::release() {}

void StandardModule::parameterChanged(int, intptr_t) {}

void StandardModule::stateLoaded() {}

void StandardModule::resetSmoothing()
{
    // Ends running ramps at once, so the next block starts from the target values and does not
    // glide towards them.
    for (t_smooth_var *smoother : smoothers)
        smoother->snapToTarget();
}

int StandardModule::acceptsMessage(int)
{
    return 0;
}

int StandardModule::handleMessage(int, va_list &)
{
    return 0;
}

void StandardModule::asyncCallback(int64_t, int32_t, int64_t) {}

int StandardModule::setData(const void *, intptr_t)
{
    return 0;
}

void StandardModule::processIdle(int) {}

// Must run before parameters or event ports are set up, since those calls do nothing while owner
// is null. It also clears the idle flag, so idle processing is enabled afterwards.
void StandardModule::bind(t_module *record, int newSampleRate,
                          t_load_state_function defaultLoadState)
{
    owner = record;
    sampleRate = newSampleRate;
    savedLoadState = defaultLoadState;
    pendingAsyncA = 0;
    pendingAsyncB = 0;
    idleProcessing = false;
}

void StandardModule::setVersion(int v)
{
    if (owner != nullptr)
        module_set_version(owner, v);
}

int StandardModule::moduleVersion() const
{
    return owner != nullptr ? owner->version : 0;
}

int StandardModule::loadedVersion() const
{
    return owner != nullptr ? owner->loaded_version : 0;
}

float *StandardModule::inputBuffer(int n) const
{
    float *buffer = module_input_buffer(owner, n);
    // The offset moves after each segment, so a pointer has to be fetched anew in every process or
    // processIdle call. In a segment starting at sample 5, index 0 is sample 5 of the block.
    return buffer != nullptr ? buffer + segmentOffset : nullptr;
}

float *StandardModule::outputBuffer(int n) const
{
    float *buffer = module_output_buffer(owner, n);
    return buffer != nullptr ? buffer + segmentOffset : nullptr;
}

Parameter *StandardModule::parameterById(int id) const
{
    t_param_node *node = owner != nullptr ? module_find_parameter(owner, id) : nullptr;
    return node != nullptr ? node->parameter : nullptr;
}

MidiEventList *StandardModule::midiInput(int n) const
{
    return module_input_events(owner, n);
}

MidiEventList *StandardModule::midiOutput(int n) const
{
    return module_output_events(owner, n);
}

bool StandardModule::isInputConnected(int n) const
{
    return module_input_connected(owner, n);
}

bool StandardModule::isOutputConnected(int n) const
{
    return module_output_connected(owner, n);
}

void StandardModule::setInputEventPort(int n)
{
    if (owner != nullptr)
        module_set_input_event_port(owner, n);
}

void StandardModule::setOutputEventPort(int n)
{
    if (owner != nullptr)
        module_set_output_event_port(owner, n);
}

void StandardModule::setAllPortsEventPorts()
{
    if (owner == nullptr)
        return;
    // Ports count from 1, hence the inclusive upper bound. The record's port counts must be final,
    // as ports added later are not marked.
    for (int i = 1; i <= owner->num_inputs; ++i)
        module_set_input_event_port(owner, i);
    for (int i = 1; i <= owner->num_outputs; ++i)
        module_set_output_event_port(owner, i);
}

void StandardModule::addParameter(Parameter *parameter, int flags)
{
    if (owner == nullptr || parameter == nullptr)
        return;
    module_add_parameter(owner, parameter, flags);
    const int count = parameter->getSmootherCount();
    // The list borrows these pointers and does not free them, so the parameter must live as long
    // as the smoothers are stepped or snapped. Null smoothers are left out, which spares the loops
    // over the list a check.
    for (int i = 0; i < count; ++i)
        if (t_smooth_var *smoother = parameter->getSmoother(i))
            smoothers.push_back(smoother);
}

void StandardModule::stepSmoothers()
{
    for (t_smooth_var *smoother : smoothers)
        smoother->step();
}

bool StandardModule::smoothersAtRest() const
{
    for (const t_smooth_var *smoother : smoothers)
        if (smoother->remaining > 0)
            return false;
    return true;
}

void StandardModule::enableIdleProcessing(bool on)
{
    if (owner == nullptr)
        return;
    // The slot and the flag change together: the slot lets the host call the module while it
    // sleeps, and the flag makes runSegment choose processIdle. A filled slot also keeps
    // SimpleSynth from queueing resets for this module.
    owner->process_idle = on ? standard_module_process_idle : nullptr;
    idleProcessing = on;
}

void StandardModule::sendIntToListener(int id, int32_t value)
{
    if (owner != nullptr && owner->listener != nullptr)
        owner->listener->writeInt(owner, id, value);
}

void StandardModule::sendFloatToListener(int id, float value)
{
    if (owner != nullptr && owner->listener != nullptr)
        owner->listener->writeFloat(owner, id, value);
}

void StandardModule::notifyParameter(Parameter *parameter)
{
    // The message carries one float, so string parameters are passed over.
    if (owner == nullptr || owner->listener == nullptr || parameter == nullptr ||
        parameter->isString())
        return;
    owner->listener->writeFloat(owner, parameter->getIndex(), parameter->getValue());
}

void StandardModule::notifyAllParameters()
{
    if (owner == nullptr || owner->params == nullptr)
        return;
    for (t_param_node *node = owner->params->first; node != nullptr; node = node->next)
        notifyParameter(node->parameter);
}

void StandardModule::asyncTrampoline(t_module *record, int64_t value)
{
    if (record == nullptr)
        return;
    StandardModule *object = standard_module_of(record);
    // The pending pair is read when the listener calls, not when the request was made. If requests
    // (1, 10) and (2, 20) are both posted before an answer, both callbacks receive 2 and 20.
    object->asyncCallback(object->pendingAsyncA, object->pendingAsyncB, value);
}

void StandardModule::requestAsyncCallback(int64_t a, int32_t b)
{
    // Modules marked unsaved, such as the extra voices made by SimpleSynth::addPolyInto, post
    // nothing and leave the pending pair unchanged.
    if (owner == nullptr || !owner->saved)
        return;
    pendingAsyncA = a;
    pendingAsyncB = b;
    if (owner->listener == nullptr)
        return;
    t_message message{};
    message.kind = MESSAGE_ASYNC;
    message.id = 0;
    message.module = owner->index;
    message.value.p = (void *)asyncTrampoline;
    message.owns.module = owner;
    owner->listener->write(message);
}

void StandardModule::runSegment(int length, bool fromProcess)
{
    // A call from the idle slot still runs process when idle processing is off.
    if (fromProcess || !idleProcessing)
        process(length);
    else
        processIdle(length);
    // Moved after the call, so the segment just run saw its own start and the next one begins
    // where it ended.
    segmentOffset += length;
}

void StandardModule::processSplit(int numFrames, bool fromProcess)
{
    segmentOffset = 0;
    const float *trigger = triggerInput > 0 && triggerInput <= INT32_MAX
                               ? module_input_buffer(owner, (int)triggerInput)
                               : nullptr;
    // Without a trigger the block runs whole. An empty block also comes this way, which keeps
    // trigger[0] below from being read.
    if (trigger == nullptr || numFrames <= 0)
    {
        runSegment(numFrames, fromProcess);
        return;
    }
    // At or above 0.5 is high; a NaN counts as low, so every sample falls on one side.
    int lengths[SEGMENT_TABLE_SIZE];
    int count = 0;
    int start = 0;
    bool high = trigger[0] >= 0.5f;
    for (int i = 1; i < numFrames; ++i)
    {
        const bool sampleHigh = trigger[i] >= 0.5f;
        if (sampleHigh == high)
            continue;
        high = sampleHigh;
        // A new segment starts on the sample that crosses. For trigger values 0, 0, 1, 1, 1, 0, 0,
        // 0 the cuts fall at 2 and 5, giving lengths 2, 3 and 3.
        lengths[count++] = i - start;
        start = i;
        if (count == SEGMENT_TABLE_SIZE)
        {
            // The segment now starting is not in the table yet, so after this loop segmentOffset
            // equals start and collecting can go on from there.
            for (int s = 0; s < count; ++s)
                runSegment(lengths[s], fromProcess);
            count = 0;
        }
    }
    // The table was emptied if it filled up, so there is room for this entry. It holds at least
    // one sample because start is below numFrames.
    lengths[count++] = numFrames - start;
    for (int s = 0; s < count; ++s)
        runSegment(lengths[s], fromProcess);
}

void standard_module_process_idle(t_module *m, int n)
{
    if (m != nullptr)
        standard_module_of(m)->processSplit(n, false);
}
