/*
 * Does the part of module creation that does not depend on the class. The creation text is read
 * from its start up to twice: readPortCounts runs before the record is initialised, for classes
 * without port constants, and configure then binds the object, runs its setup and takes the
 * instance name from what is left. Each refusal leaves its reason through failed(). A failing
 * readPortCounts frees nothing, whereas a failing configure has already freed the record.
 */
#include "modules/adapters/standard_module_adapter.h"

#include "platform/last_error.h"

#include <ctype.h>
#include <limits.h>
#include <locale>
#include <sstream>
#include <string>

namespace standard_module_adapter
{
void failed(const char *typeName, const char *text, const char *reason)
{
    last_error_set("can't create %s from \"%s\": %s\n", typeName, text, reason);
}

static std::streamoff position(std::istream &in)
{
    // Through the buffer, so a failed or finished stream still answers.
    return in.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
}

static void openText(std::istringstream &in, const char *text)
{
    in.imbue(std::locale::classic()); // numbers in creation texts are "C" locale, whatever the host
    in.str(text);
}

// The rate must fit the object's signed field and cannot be 0: classes divide by it.
static bool readRateAndBlockSize(std::istream &in, int &sampleRate)
{
    // A rate of -1 either fails to parse or wraps to 4294967295, which is above INT_MAX, so it is
    // refused both ways.
    unsigned rate = 0;
    // Read to move the stream past it; the value is not handed on, but a text without it is
    // refused.
    int blockSize = 0;
    if (!(in >> rate >> blockSize) || rate == 0 || rate > (unsigned)INT_MAX)
        return false;
    sampleRate = (int)rate;
    return true;
}

bool readPortCounts(StandardModule *x, const char *text, const char *typeName, int &inputs,
                    int &outputs)
{
    std::istringstream in;
    openText(in, text);
    int sampleRate = 0;
    unsigned in_count = 0, out_count = 0;
    if (readRateAndBlockSize(in, sampleRate))
        x->readPortCounts(in, in_count, out_count);
    if (in.fail())
    {
        failed(typeName, text, "unreadable port counts");
        return false;
    }
    // Compared while still unsigned, so the casts below cannot turn a huge count negative. Exactly
    // MODULE_MAX_PORTS passes.
    if (in_count > (unsigned)MODULE_MAX_PORTS || out_count > (unsigned)MODULE_MAX_PORTS)
    {
        failed(typeName, text, "port counts out of range");
        return false;
    }
    inputs = (int)in_count;
    outputs = (int)out_count;
    return true;
}

static bool readHead(std::istringstream &in, const char *text, const char *typeName,
                     int &sampleRate)
{
    openText(in, text);
    if (readRateAndBlockSize(in, sampleRate))
        return true;
    failed(typeName, text, "no sample rate and block size");
    return false;
}

static bool tokenBetween(const char *text, std::streamoff from, std::streamoff to)
{
    // A position of -1, the answer of a failed seek, ends the loop at once. The cast keeps isspace
    // defined for bytes above 127.
    for (std::streamoff i = from; i >= 0 && i < to; ++i)
        if (!isspace((unsigned char)text[i]))
            return true;
    return false;
}

static bool readName(std::istringstream &in, std::streamoff setupStart, const char *text,
                     const char *typeName, std::string &name)
{
    if (in.fail())
    {
        failed(typeName, text, "unreadable arguments");
        return false;
    }
    // Must be taken before the name is read. With "48000 64 3 osc", a setup that reads one number
    // ends after the 3 and the name is "osc"; one that also takes "osc" leaves no name, and the
    // text between the positions shows why.
    const std::streamoff setupEnd = position(in);
    if (in >> name)
        return true;
    name.clear();
    // The graph always writes a name last: when the arguments used up the text, they took it.
    if (tokenBetween(text, setupStart, setupEnd))
    {
        failed(typeName, text, "the instance name was read as an argument");
        return false;
    }
    return true; // no arguments and no name: an unnamed module
}

static bool configureOrFail(t_module *m, StandardModule *x, const char *text, const char *typeName,
                            t_load_state_function defaultLoadState)
{
    module_set_names(m, typeName, nullptr);
    // The idle slot and asynchronous callbacks find this part right after the record.
    if (reinterpret_cast<char *>(x) != reinterpret_cast<char *>(m) + sizeof(t_module))
    {
        failed(typeName, text, "StandardModule is not the first base of the class");
        return false;
    }
    std::istringstream in;
    int sampleRate = 0;
    if (!readHead(in, text, typeName, sampleRate))
        return false;
    // Bound before setup, so the object already has its record and sample rate while it reads its
    // arguments.
    x->bind(m, sampleRate, defaultLoadState);
    const std::streamoff setupStart = position(in);
    x->setup(in);
    // Tested before the stream state, so the class's own reason is reported rather than the
    // general "unreadable arguments".
    if (!x->getSetupRefusal().empty())
    {
        failed(typeName, text, x->getSetupRefusal().c_str());
        return false;
    }
    std::string name;
    if (!readName(in, setupStart, text, typeName, name))
        return false;
    module_set_names(m, typeName, name.c_str());
    return true;
}

bool configure(t_module *m, StandardModule *x, const char *text, const char *typeName,
               t_load_state_function defaultLoadState)
{
    try
    {
        if (configureOrFail(m, x, text, typeName, defaultLoadState))
            return true;
    }
    catch (...)
    {
        // Freeing runs the destroy callback, which also destructs x in the same block, so neither
        // pointer may be used afterwards, here or in the caller.
        module_free(m);
        throw;
    }
    module_free(m);
    return false;
}
} // namespace standard_module_adapter
