/*
 * Copies the listener pointer and a snapshot of the suppress count between controllers, and gives
 * empty bodies to the hooks a controller may leave alone. The copies are written out because
 * std::atomic cannot be copied.
 */
#include "parameters/QelParameterControllerInterface.h"

QelParameterControllerInterface::QelParameterControllerInterface(
    const QelParameterControllerInterface &other)
    : listener(other.listener),
      automationSuppressCount(other.automationSuppressCount.load())
{
}

QelParameterControllerInterface &
QelParameterControllerInterface::operator=(const QelParameterControllerInterface &other)
{
    listener = other.listener;
    automationSuppressCount.store(other.automationSuppressCount.load());
    return *this;
}

void QelParameterControllerInterface::BeginParameterChange(int) {}

void QelParameterControllerInterface::EndParameterChange(int) {}

void QelParameterControllerInterface::SyncParameters() {}
