// Scoped guard: while it lives, the controller sends the host no automation or edit reports.
#pragma once

#include "parameters/QelParameterControllerInterface.h"

class AutomationSuppressor
{
public:
    explicit AutomationSuppressor(QelParameterControllerInterface *suppressed);
    ~AutomationSuppressor();
    AutomationSuppressor(const AutomationSuppressor &) = delete;
    AutomationSuppressor &operator=(const AutomationSuppressor &) = delete;

private:
    QelParameterControllerInterface *controller = nullptr;
};
