/*
 * Lists each channel end in LiveObjects from its base constructor until its base destructor.
 */
#include "plugin/gui_channel/QelGUICommunicationInterface.h"

#include "plugin/LiveObjects.h"

QelGUICommunicationInterface::QelGUICommunicationInterface()
{
    LiveObjects<QelGUICommunicationInterface>::add(this);
}

QelGUICommunicationInterface::~QelGUICommunicationInterface()
{
    LiveObjects<QelGUICommunicationInterface>::remove(this);
}
