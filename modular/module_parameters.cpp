/*
 * Keeps a module's parameters in a doubly linked list and provides the default callbacks that set
 * and report them. Registration appends to the list, lookups walk it from the front, and the flags
 * of a node decide whether a service passes over it. Setting changes the parameter first and then
 * calls the parameter_changed slot, if the value or text differs from before. Reporting fills a
 * message from the parameter, either in MIDI terms or in the parameter's own units.
 */
#include "modular/module_parameters.h"

#include "modular/module.h"
#include "parameters/ModulatableParameterInterface.h"
#include "parameters/Parameter.h"

#include <new>
#include <string.h>
#include <string>

t_param_list *param_list_new(void)
{
    // Gives null when memory runs out; the functions here then treat the module as one without
    // parameters.
    return new (std::nothrow) t_param_list{nullptr, nullptr, 0};
}

void param_list_free(t_param_list *list)
{
    if (list == nullptr)
        return;
    t_param_node *node = list->last;
    while (node != nullptr)
    {
        t_param_node *previous = node->previous;
        delete node;
        node = previous;
    }
    delete list;
}

// Keeps one node per id: a second parameter with a known index takes over the node, and its flags
// argument is ignored. The list does not own the parameter, which must outlive its use here.
void module_add_parameter(t_module *m, Parameter *parameter, int flags)
{
    if (m == nullptr || m->params == nullptr || parameter == nullptr)
        return;
    const int id = parameter->getIndex();
    t_param_node *node = module_find_parameter(m, id);
    if (node != nullptr)
        node->parameter = parameter; // replaced in place; the node keeps its flags
    else
    {
        node = new (std::nothrow) t_param_node{m->params->last, nullptr, parameter, flags};
        if (node == nullptr)
            return;
        if (m->params->last != nullptr)
            m->params->last->next = node;
        else
            m->params->first = node;
        m->params->last = node;
        ++m->params->count;
    }
    // Sent for a replacement as well as for a new node.
    if (m->parameter_changed != nullptr)
        m->parameter_changed(m, id, PARAMETER_REGISTERED);
    // A modulatable parameter brings its modulator along, registered under the modulator's own
    // index with the same flags, after the parameter itself has been announced.
    auto *modulatable = dynamic_cast<ModulatableParameterInterface *>(parameter);
    if (modulatable != nullptr)
        module_add_parameter(m, &modulatable->prepareAutoModulator(), flags);
}

t_param_node *module_find_parameter(const t_module *m, int id)
{
    if (m == nullptr || m->params == nullptr)
        return nullptr;
    for (t_param_node *node = m->params->first; node != nullptr; node = node->next)
        if (node->parameter->getIndex() == id)
            return node;
    return nullptr;
}

// The match is exact, including case. If two parameters share a name, the one registered first is
// found.
t_param_node *module_find_parameter_by_name(const t_module *m, const char *name)
{
    if (m == nullptr || m->params == nullptr || name == nullptr)
        return nullptr;
    for (t_param_node *node = m->params->first; node != nullptr; node = node->next)
    {
        const char *own = node->parameter->getName();
        if (own != nullptr && strcmp(own, name) == 0)
            return node;
    }
    return nullptr;
}

// The first node with that id whose flags lack `skip`.
static t_param_node *module_find_unflagged(const t_module *m, int id, int skip)
{
    for (t_param_node *node = m->params->first; node != nullptr; node = node->next)
        if ((node->flags & skip) == 0 && node->parameter->getIndex() == id)
            return node;
    return nullptr;
}

// Returns 0 in all cases, so the result does not tell whether the parameter was found or changed.
int module_set_parameter_default(t_module *m, t_message *message)
{
    if (m == nullptr || m->params == nullptr || message == nullptr)
        return 0;
    t_param_node *node = module_find_unflagged(m, message->id, PARAM_NOT_SETTABLE);
    if (node == nullptr)
        return 0;
    Parameter *p = node->parameter;
    const int id = message->id;
    if (p->isString() && message->kind == MESSAGE_BYTES && message->value.p != nullptr)
    {
        auto *bytes = (std::string *)message->value.p;
        const std::string *current = p->getStringValue();
        // Equal text is neither stored nor announced, but the message's string is still released
        // below if it is owned.
        if (current == nullptr || *current != *bytes)
        {
            p->setString(*bytes);
            if (m->parameter_changed != nullptr)
                m->parameter_changed(m, id, PARAMETER_SET_BY_MESSAGE);
        }
        if (message->owns.flag != 0)
        {
            delete bytes;
            // Cleared so that the deleted string cannot be reached or deleted again through the
            // message.
            message->value.p = nullptr;
        }
        return 0;
    }
    // Both numbers are kept for the comparison below, so a setter that moves the target while the
    // current value stays put still counts as a change.
    const float value = p->getValue();
    const float target = p->getTargetValue();
    switch (message->kind)
    {
        case MESSAGE_MIDI_INT:
            p->setMidiValue(message->value.i);
            break;
        case MESSAGE_MIDI_FLOAT:
            p->setMidiValueFloat(message->value.f);
            break;
        case MESSAGE_VALUE:
            p->setValue(message->value.f);
            break;
        // Text sent to a numeric parameter ends here, as does a null text for a string parameter.
        default:
            return 0;
    }
    if (p->getValue() == value && p->getTargetValue() == target)
        return 0;
    if (m->parameter_changed != nullptr)
        m->parameter_changed(m, id, PARAMETER_SET_BY_MESSAGE);
    return 0;
}

// Fills `out` from the first reportable node with that id; the numeric face is the MIDI float
// (get_parameter) or the target in the parameter's own units (value query).
static bool module_report(t_module *m, int id, t_message *out, bool plain)
{
    if (m->params == nullptr)
        return false;
    t_param_node *node = module_find_unflagged(m, id, PARAM_NOT_REPORTED);
    if (node == nullptr)
        return false;
    Parameter *p = node->parameter;
    out->id = id;
    out->module = m->index;
    // A string parameter that has no text to give is reported as a number instead.
    const std::string *text = p->isString() ? p->getStringValue() : nullptr;
    if (text != nullptr)
    {
        out->kind = MESSAGE_BYTES;
        // Zero ownership tells the receiver not to delete the string.
        out->owns.raw = 0;
        out->value.p = (void *)text; // stays the parameter's
    }
    else if (plain)
    {
        out->kind = MESSAGE_VALUE;
        out->value.f = p->getTargetValue();
    }
    else
    {
        out->kind = MESSAGE_MIDI_FLOAT;
        out->value.f = p->getMidiValueFloat();
    }
    return true;
}

// 0 means the message was filled and 1 that it was not, the reverse of module_report.
int module_get_parameter_default(t_module *m, int id, t_message *out)
{
    if (m == nullptr || out == nullptr)
        return 1;
    return module_report(m, id, out, false) ? 0 : 1;
}

int module_query_parameter(t_module *m, int id, t_message *reply)
{
    if (m == nullptr || reply == nullptr)
        return 1;
    // The module's own list comes first; the get_parameter slot is asked when the list has nothing
    // to report for this id.
    if (module_report(m, id, reply, true))
        return 0;
    if (m->get_parameter == nullptr)
        return 1;
    m->get_parameter(m, reply->id, reply);
    // The callback's own result is dropped. Its answer counts in kind MESSAGE_VALUE alone, so a
    // MIDI float from it gives 1.
    return reply->kind == MESSAGE_VALUE ? 0 : 1;
}
