/*
 * Computes one value from an input and two parameters and pushes it into a bound module.
 * handleMessage sets the target and pairs up the voices; process and processIdle look at the first
 * input sample of the block. A change there or in a parameter ends in send, which makes the calls
 * into the target.
 */
#include "modules/control/DirectParamProxy.h"

#include "modular/setup_messages.h"
#include "modular/wires.h"

void DirectParamProxy::setup(std::istream &)
{
    paramValue.init(paramValueId, "ParamValue", 0.0f);
    inputFactor.init(inputFactorId, "InputFactor", 1.0f);
    addParameter(&paramValue, 0);
    addParameter(&inputFactor, 0);
    target = nullptr;
    targetId = 0;
    enableIdleProcessing(true);
    active = false;
}

// The graph is being taken apart: its modules may already be gone.
void DirectParamProxy::release()
{
    target = nullptr;
}

int DirectParamProxy::acceptsMessage(int kind)
{
    return kind == SETUP_MODULE_PROXY_DECLARATION ? 1 : 0;
}

void DirectParamProxy::bind(t_module *module, int id)
{
    // A module outside the owner's graph is refused: target becomes null and later changes send
    // nothing.
    target = module != nullptr && module_graph_holds(owner, module) ? module : nullptr;
    targetId = id;
}

int DirectParamProxy::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_MODULE_PROXY_DECLARATION)
        return 0;
    const t_proxy_setup declared = setup_read_proxy_declaration(args);
    bind(declared.module, declared.id);
    if (target != nullptr)
        send(PARAMETER_LOADED);
    // Voice k of the proxy drives voice k of the target.
    const t_module_node *copy = owner != nullptr ? owner->slaves : nullptr;
    const t_module_node *partner = target != nullptr ? target->slaves : nullptr;
    // Voices pair up by position, and the walk stops at the shorter list.
    for (; copy != nullptr && partner != nullptr; copy = copy->next, partner = partner->next)
        setup_send_proxy_declaration(copy->module, partner->module, declared.id);
    return 1;
}

void DirectParamProxy::follow(intptr_t source)
{
    if (target == nullptr || !isInputConnected(1))
        return;
    const float *in = inputBuffer(1);
    // lastInput starts at 0, so an input resting at 0 from the start triggers no send.
    if (in == nullptr || in[0] == lastInput)
        return;
    lastInput = in[0];
    send(source);
}

void DirectParamProxy::process(int)
{
    active = true;
    follow(PARAMETER_SET_BY_MESSAGE);
}

void DirectParamProxy::processIdle(int)
{
    active = false;
    follow(PARAMETER_LOADED);
}

void DirectParamProxy::parameterChanged(int, intptr_t how)
{
    // While idle, a change is passed on as loaded, whatever its source.
    if (target != nullptr)
        send(active ? how : (intptr_t)PARAMETER_LOADED);
}

void DirectParamProxy::send(intptr_t source)
{
    if (sending)
        return;
    // The target may have left the graph since it was bound, so this comes before its fields are
    // read.
    if (!module_graph_holds(owner, target))
    {
        target = nullptr;
        return;
    }
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = targetId;
    message.module = target->index;
    // Factor 2, input 0.5 and ParamValue 1 send 2. A parameter change reuses the last input seen.
    message.value.f = inputFactor.value * lastInput + paramValue.value;
    sending = true;
    // The value goes first, because the notification after it carries only the id and the source.
    if (target->set_parameter != nullptr)
        target->set_parameter(target, &message);
    if (target->parameter_changed != nullptr)
        target->parameter_changed(target, targetId, source);
    sending = false;
}
