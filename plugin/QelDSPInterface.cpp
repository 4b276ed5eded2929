/*
 * Base answers that an engine inherits until it overrides them, and the filter that decides which
 * requests may carry a script's text.
 */
#include "plugin/QelDSPInterface.h"

int QelDSPInterface::setSampleRate(float)
{
    return 1;
}

uint64_t QelDSPInterface::parameterCount()
{
    return 0;
}

uint64_t QelDSPInterface::exportedParameterCount()
{
    // The call is virtual, so an engine that overrides only parameterCount exports that same
    // number.
    return parameterCount();
}

float QelDSPInterface::getParameter(uint64_t)
{
    return 0.0f;
}

uint64_t QelDSPInterface::outputParameterCount()
{
    return 0;
}

float QelDSPInterface::getOutputParameter(uint64_t)
{
    return 0.0f;
}

bool QelDSPInterface::acceptsScriptText(int request)
{
    switch (request)
    {
        case DSP_LOAD_STATE:
        case DSP_RESET:
        case DSP_FIND_MODULE:
        case DSP_SEND_TEXT:
            return true;
        default:
            return false;
    }
}
