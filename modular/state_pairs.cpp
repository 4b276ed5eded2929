#include "modular/state_pairs.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/module.h"
#include "modular/state_text.h"
#include "platform/text_scan.h"

#include <iomanip>
#include <istream>
#include <math.h>
#include <ostream>
#include <string.h>

bool state_read_pair(std::istream &in, char *name, char *value)
{
    if (state_at_block_end(in))
        return false;
    if (!(in >> std::setw(STATE_TOKEN_SIZE) >> name))
        return false;
    if (!(in >> std::setw(STATE_TOKEN_SIZE) >> value))
        return false;
    // A last name without its value: the brace read as its value ends the block, so the reader
    // does not run on into the next module's block.
    return strcmp(value, "}") != 0;
}

void state_skip_pairs(std::istream &in)
{
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
    }
}

bool state_apply_pairs(std::istream &in, t_module *m, t_state_pair_apply apply, void *context)
{
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    bool known = false;
    while (state_read_pair(in, name, value))
        known = apply(m, name, value, context) || known;
    return known;
}

void state_report_loaded(t_module *m, const int *ids, int count)
{
    if (m->saved == 0 || m->listener == nullptr)
        return;
    for (int k = 0; k < count; ++k)
        m->listener->writeQueryResult(m, ids[k]);
}

void state_write_int(std::ostream &out, const char *indent, const char *field, int value)
{
    out << indent << field << text_format("%d", value) << '\n';
}

void state_write_float(std::ostream &out, const char *indent, const char *field, float value)
{
    out << indent << field << text_format("%g", (double)value) << '\n';
}

bool state_value_int(const char *value, int *out)
{
    int v = 0;
    if (text_scan(value, "%d", &v) != 1)
        return false;
    *out = v;
    return true;
}

bool state_value_float(const char *value, float *out)
{
    char *end = nullptr;
    const float v = text_to_float(value, &end);
    // "nan", "inf" or a number beyond float would stay in the setting and be saved again.
    if (end == value || !isfinite(v))
        return false;
    *out = v;
    return true;
}
