// Receives the plain value of a host parameter whenever a controller refreshes it.
#pragma once

class QelParameterListener
{
public:
    virtual ~QelParameterListener() = default;
    virtual void parameterChanged(int index, float plainValue) = 0;
};
