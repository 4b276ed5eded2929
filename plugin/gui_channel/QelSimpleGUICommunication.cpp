/*
 * Connects one outgoing and one incoming ring into a channel end; the two derived classes differ
 * only in which ring takes which role.
 */
#include "plugin/gui_channel/QelSimpleGUICommunication.h"

#include <string>
#include <vector>

QelSimpleGUICommunication::QelSimpleGUICommunication(GUIMessageRing &sendRing,
                                                     GUIMessageRing &receiveRing)
    : outgoing(&sendRing),
      incoming(&receiveRing),
      readIndex(receiveRing.writeIndex())
{
}

void QelSimpleGUICommunication::send(const char *data, size_t length)
{
    outgoing->write(data, length);
}

void QelSimpleGUICommunication::receive()
{
    // Read once, so messages that arrive while this runs, including those the listener causes,
    // wait for the next call.
    const int32_t w = incoming->writeIndex();
    QelGUIMessageListener *target = messageListener();
    if (target == nullptr)
    {
        readIndex = w;
        return;
    }
    if (w == readIndex)
        return;
    // The write index may have wrapped: with w = 3 and readIndex = 1020 the count is 3 - 1020 +
    // 1024 = 7, slots 1020 to 1023 and 0 to 2.
    const int32_t n = w > readIndex ? w - readIndex : w - readIndex + GUIMessageRing::slotCount;
    std::vector<std::string> messages((size_t)n); // made before the lock is taken
    incoming->copyOut(&readIndex, w, &messages);
    for (const std::string &message : messages)
        target->onMessage(message.data(), message.size());
}

bool QelSimpleGUICommunication::hasPending()
{
    return incoming->writeIndex() != readIndex;
}

QelSimpleGUICommunicationForSynth::QelSimpleGUICommunicationForSynth(GUIMessageRings &rings)
    : QelSimpleGUICommunication(rings.ringToGui, rings.ringToSynth)
{
}

QelSimpleGUICommunicationForGUI::QelSimpleGUICommunicationForGUI(GUIMessageRings &rings)
    : QelSimpleGUICommunication(rings.ringToSynth, rings.ringToGui)
{
}
