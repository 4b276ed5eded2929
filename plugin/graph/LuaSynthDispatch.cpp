// LuaSynthInterface::dispatch: the numbered requests (state text, parameter messages and
// queries, module and parameter look-ups, the last chunk's values, Lua binding, sub-synth types,
// text messages to modules).
#include "modular/BufferedGuiQueueWriter.h"
#include "modular/controller_map.h"
#include "modular/module_parameters.h"
#include "parameters/Parameter.h"
#include "plugin/graph/LuaSynth.h"
#include "plugin/graph/LuaSynthInterface.h"

#include <exception>
#include <locale>
#include <sstream>
#include <string.h>
#include <string>

int LuaSynthInterface::dispatch(int request, void *pointer, uint64_t *value)
{
    switch (request)
    {
        case DSP_LOAD_STATE:
            return loadState(static_cast<const char *>(pointer));
        case DSP_SAVE_STATE:
            return saveState(static_cast<char *>(pointer), value);
        case DSP_SET_PARAMETER:
            return setParameterMessage(pointer);
        case DSP_QUERY_PARAMETER:
            return queryParameter(pointer);
        case DSP_RESET:
            if (synth != nullptr)
                synth->reset();
            return 0;
        case DSP_FIND_MODULE:
        {
            if (pointer == nullptr)
                return 0;
            try
            {
                t_module *m = synth != nullptr
                                  ? synth->findModuleByPath(static_cast<const char *>(pointer))
                                  : nullptr;
                return m != nullptr ? m->index : -1;
            }
            catch (const std::exception &)
            {
                return -1; // a failed search is a module not found
            }
        }
        case DSP_FIND_PARAMETER:
            return findParameter(pointer);
        case DSP_VALUE_RECORDS:
            if (writer == nullptr || pointer == nullptr)
                return 0;
            *static_cast<const BufferedGuiQueueWriter::Record **>(pointer) = writer->data();
            return (int)writer->count();
        case DSP_BIND_LUA_STATE:
            bindState(static_cast<lua_State *>(pointer));
            return 0;
        case DSP_REGISTER_SUB_SYNTH:
            return registerSubSynth(pointer);
        case DSP_BIND_CREATION_FUNCTION:
            return bindCreationFunction(static_cast<lua_State *>(pointer));
        case DSP_SEND_TEXT:
            return sendText(static_cast<const char *>(pointer), value);
        default:
            return 0;
    }
}

int LuaSynthInterface::loadState(const char *text)
{
    if (text == nullptr)
        return -1;
    int result = -1;
    if (synth != nullptr)
    {
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        result = synth->loadModule(1, in, false);
        synth->reset();
    }
    collectGarbage();
    return result;
}

int LuaSynthInterface::saveState(char *buffer, uint64_t *capacity)
{
    if (buffer == nullptr || capacity == nullptr || *capacity == 0 || synth == nullptr)
        return -1;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (synth->saveModule(1, out) < 0)
        return -1;
    const std::string text = out.str();
    if ((uint64_t)text.size() >= *capacity)
        return -1; // too small: the buffer stays as it was
    memcpy(buffer, text.c_str(), text.size() + 1);
    buffer[*capacity - 1] = '\0';
    return 0;
}

int LuaSynthInterface::setParameterMessage(void *pointer)
{
    t_message *message = static_cast<t_message *>(pointer);
    if (message == nullptr || synth == nullptr)
        return 0;
    switch (message->kind)
    {
        case MESSAGE_MIDI_INT:
            synth->setParameterInt(message->module, message->id, message->value.i);
            break;
        case MESSAGE_MIDI_FLOAT:
            synth->setParameterFloat(message->module, message->id, message->value.f);
            break;
        case MESSAGE_VALUE:
            synth->setParameterAlt(message->module, message->id, message->value.f);
            break;
        default:
            controller_map_send(synth->controllerMap(), message);
            break;
    }
    return 0;
}

int LuaSynthInterface::queryParameter(void *pointer)
{
    t_message *message = static_cast<t_message *>(pointer);
    if (message == nullptr)
        return -1;
    t_module *m = synth != nullptr ? synth->moduleByIndex(message->module) : nullptr;
    int answer = 1;
    if (m != nullptr && message->kind == MESSAGE_VALUE)
        answer = module_query_parameter(m, message->id, message);
    else if (m != nullptr && m->get_parameter != nullptr)
        answer = m->get_parameter(m, message->id, message);
    if (answer == 0)
        return 0;
    message->kind = MESSAGE_MIDI_INT;
    message->value.i = 0;
    return -1;
}

int LuaSynthInterface::findParameter(void *pointer)
{
    const QelDSPParameterName *record = static_cast<const QelDSPParameterName *>(pointer);
    if (record == nullptr || record->name == nullptr || synth == nullptr)
        return 0;
    t_module *m = synth->moduleByIndex(record->module);
    t_param_node *node = m != nullptr ? module_find_parameter_by_name(m, record->name) : nullptr;
    return node != nullptr && node->parameter != nullptr ? node->parameter->getIndex() : 0;
}

int LuaSynthInterface::sendText(const char *text, uint64_t *length)
{
    if (text == nullptr || length == nullptr || *length == 0)
        return 0;
    const char *lineEnd = static_cast<const char *>(memchr(text, '\n', (size_t)*length));
    if (lineEnd == nullptr || synth == nullptr)
        return -1;
    const std::string path(text, (size_t)(lineEnd - text));
    t_module *m = synth->findModuleByPath(path.c_str());
    const uint64_t payloadLength = *length - (uint64_t)(lineEnd - text) - 1;
    if (m == nullptr || payloadLength > UINT32_MAX)
        return -1;
    return setup_send_data_buffer(m, lineEnd + 1, (uint32_t)payloadLength) != 0 ? 1 : -2;
}

int LuaSynthInterface::registerSubSynth(void *pointer)
{
    const QelSubSynthType *type = static_cast<const QelSubSynthType *>(pointer);
    if (type == nullptr || type->name == nullptr)
        return -1;
    subSynthFactories[type->name] = type->factory;
    subSynthDestroyers[type->name] = type->destroy;
    return 0;
}
