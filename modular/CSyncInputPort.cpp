/*
 * Steps the block forward: the old end becomes the new start.
 */
#include "modular/CSyncInputPort.h"

void CSyncInputPort::update(int n, float rate)
{
    current = next;
    next.position = next.positionAfter(n, rate);
}
