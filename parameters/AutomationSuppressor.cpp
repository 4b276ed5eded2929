/*
 * Pairs one suppressAutomation at construction with one resumeAutomation at destruction; a null
 * controller skips both.
 */
#include "parameters/AutomationSuppressor.h"

AutomationSuppressor::AutomationSuppressor(QelParameterControllerInterface *suppressed)
    : controller(suppressed)
{
    if (controller != nullptr)
        controller->suppressAutomation();
}

AutomationSuppressor::~AutomationSuppressor()
{
    if (controller != nullptr)
        controller->resumeAutomation();
}
