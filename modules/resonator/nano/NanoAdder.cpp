/*
 * Adds two blocks sample by sample; init resets both inputs, so connect them afterwards.
 */
#include "modules/resonator/nano/NanoAdder.h"

void NanoAdder::init(float)
{
    input1 = nanoSharedContext();
    input2 = nanoSharedContext();
}

void NanoAdder::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    for (int i = 0; i < n; ++i)
        output[i] = input1[i] + input2[i];
}
