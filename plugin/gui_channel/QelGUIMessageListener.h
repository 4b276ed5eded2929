// Receives the messages that one end of the GUI-synth channel takes from its ring.
#pragma once

#include <stddef.h>

class QelGUIMessageListener
{
public:
    virtual void onMessage(const char *data, size_t length) = 0;

protected:
    ~QelGUIMessageListener() = default; // never deleted through this interface
};
