// The two ends of the GUI-synth channel over one GUIMessageRings block: the synth end writes the
// ring toward the GUI and reads the ring toward the synth; the GUI end does the reverse. An end
// starts reading at the ring's current write index, so messages sent before it existed are never
// delivered to it.
#pragma once

#include "plugin/gui_channel/GUIMessageRings.h"
#include "plugin/gui_channel/QelGUICommunicationInterface.h"

class QelSimpleGUICommunication : public QelGUICommunicationInterface
{
public:
    void send(const char *data, size_t length) override;
    // Copies every pending message under the ring's lock, then hands them to the listener in
    // ring order outside it; without a listener the pending messages are dropped.
    void receive() override;
    bool hasPending() override;

protected:
    QelSimpleGUICommunication(GUIMessageRing &sendRing, GUIMessageRing &receiveRing);

private:
    GUIMessageRing *outgoing;
    GUIMessageRing *incoming;
    int32_t readIndex = 0;
};

class QelSimpleGUICommunicationForSynth : public QelSimpleGUICommunication
{
public:
    explicit QelSimpleGUICommunicationForSynth(GUIMessageRings &rings);
};

class QelSimpleGUICommunicationForGUI : public QelSimpleGUICommunication
{
public:
    explicit QelSimpleGUICommunicationForGUI(GUIMessageRings &rings);
};
