#include "modular/QelSyncInputPort.h"

#include <float.h>
#include <math.h>

// Narrowing a finite double beyond the float range is undefined: bring it to the infinity it
// rounds to.
static float host_tempo(double tempo)
{
    if (tempo > FLT_MAX)
        return HUGE_VALF;
    if (tempo < -FLT_MAX)
        return -HUGE_VALF;
    return (float)tempo;
}

void QelSyncInputPort::update(int n, float rate)
{
    if (timeRecord == nullptr)
    {
        CSyncInputPort::update(n, rate);
        return;
    }
    current.tempo = host_tempo(timeRecord->tempo);
    current.playing = timeRecord->playing;
    // A position the host cannot express keeps the count going, as a stopped transport does.
    const bool follow = current.playing != 0 && isfinite(timeRecord->position);
    current.position = follow ? timeRecord->position : next.position;
    next = current;
    next.position = next.positionAfter(n, rate);
}
