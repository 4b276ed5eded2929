#include "parameters/NksMainThreadTimer.h"

std::map<uintptr_t, NksRequestRecord *> &nksTimerTable()
{
    static std::map<uintptr_t, NksRequestRecord *> table;
    return table;
}

void nksMainThreadTimerProc(uintptr_t timerId)
{
    NksRequestRecord *record = nksTimerTable()[timerId];
    if (record == nullptr)
        return;
    const int32_t requests = record->requestCount.load();
    if (requests <= 0 || record->controller == nullptr)
        return;
    // Subtract what was read, not reset: requests made meanwhile are served at the next tick.
    record->requestCount.fetch_sub(requests);
    record->controller->callNksMainThreadCallback();
}
