/*
 * Keeps the count in one atomic, so concurrent changes aren't lost.
 */
#include "platform/aax/AAX_LiveObjects.h"

#include <atomic>

namespace
{
std::atomic<int> live{0};
}

void AAX_ObjectMade()
{
    ++live;
}

void AAX_ObjectEnded()
{
    --live;
}

int AAX_LiveObjects()
{
    return live.load();
}
