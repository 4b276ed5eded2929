/*
 * Collects the description of a module type in one string and writes it to the file in a single
 * call at the end. Null texts from the type are written as empty ones.
 */
#include "modular/module_type_description.h"

#include "platform/text_scan.h"

#include <string>

// Needed because a null pointer must not be passed to a %s conversion.
static const char *or_empty(const char *text)
{
    return text != nullptr ? text : "";
}

// The member pointer lets one loop serve inputs and outputs. With label "inlets" and count 2 it
// writes "#inlets = 2" and then lines for 0 and 1; indices here start at 0.
static void write_ports(std::string &out, const char *label, uint32_t count,
                        const char *(QELModuleTypeUse::*name)(uint32_t), QELModuleTypeUse *type)
{
    out += text_format("#%s = %u \n", label, count);
    for (uint32_t i = 0; i < count; ++i)
        out += text_format("\t %u : %s\n", i, or_empty((type->*name)(i)));
}

void writeModuleTypeDescription(QELModuleTypeUse *type, FILE *file)
{
    if (type == nullptr || file == nullptr)
        return;
    std::string out = text_format("name = %s\n", or_empty(type->name()));
    out += text_format("num_msg = %u\n", type->messageCount());
    for (uint32_t i = 0; i < type->messageCount(); ++i)
    {
        QELMessage *m = type->message(i);
        out += text_format("\t %d, %s, %s\n", m->id(), or_empty(m->name()), or_empty(m->text()));
    }
    out += text_format("help : \n %s\n", or_empty(type->helpText()));
    out += text_format("little help : \n %s\n", or_empty(type->longName()));
    write_ports(out, "inlets", type->inputCount(), &QELModuleTypeUse::inputName, type);
    write_ports(out, "outlets", type->outputCount(), &QELModuleTypeUse::outputName, type);
    out += text_format("#param = %u\n", type->parameterCount());
    for (uint32_t i = 0; i < type->parameterCount(); ++i)
    {
        QELParameter *p = type->parameter(i);
        // Type 0 is printed with the integer getters, any other type with the float ones.
        if (p->type() == 0)
            out += text_format("\t %s (int): %d in [%d, %d]\n", or_empty(p->name()),
                               p->intDefault(), p->intMin(), p->intMax());
        else
            out += text_format("\t %s (float): %f in [%f, %f]\n", or_empty(p->name()),
                               (double)p->floatDefault(), (double)p->floatMin(),
                               (double)p->floatMax());
    }
    out += "\n-------------------------------------\n";
    // fputs takes the text literally, so a percent sign in a help text is harmless.
    fputs(out.c_str(), file);
}
