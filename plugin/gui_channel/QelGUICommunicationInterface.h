// One end of the GUI-synth channel: sends messages toward the other side and hands what it
// receives to its listener (not owned).
#pragma once

#include "plugin/gui_channel/QelGUIMessageListener.h"

#include <stddef.h>

class QelGUICommunicationInterface
{
public:
    QelGUICommunicationInterface();
    virtual ~QelGUICommunicationInterface();
    QelGUICommunicationInterface(const QelGUICommunicationInterface &) = delete;
    QelGUICommunicationInterface &operator=(const QelGUICommunicationInterface &) = delete;

    virtual void send(const char *data, size_t length) = 0;
    virtual void receive() {}
    virtual bool hasPending() { return false; }

    QelGUIMessageListener *messageListener() const { return listener; }
    void setMessageListener(QelGUIMessageListener *newListener) { listener = newListener; }

private:
    QelGUIMessageListener *listener = nullptr;
};
