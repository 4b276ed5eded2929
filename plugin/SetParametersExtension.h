// What an engine may offer beside QelDSPInterface to take the controller's changed parameters in
// one call each. The value cache and the changed flags are shared with script threads, so they
// are atomics; a flag is cleared before its value is read, so a value a script stores meanwhile
// is sent again at the next chunk instead of being lost.
#pragma once

#include "parameters/QelParameterControllerInterface.h"

#include <atomic>
#include <stdint.h>

class SetParametersExtension
{
public:
    virtual ~SetParametersExtension() = default;
    // For each index i from start to start + count - 1: x = source->GetParameter(i); when x
    // differs from values[i], stores it there and sets parameter i of the engine to x.
    virtual void setParameterRange(uint64_t start, uint64_t count,
                                   QelParameterControllerInterface *source,
                                   std::atomic<float> *values) = 0;
    // For each such index whose flag is set: clears the flag, then sets parameter i of the
    // engine to values[i].
    virtual void setChangedParameters(uint64_t start, uint64_t count, std::atomic<float> *values,
                                      std::atomic<uint8_t> *changed) = 0;
};
