/*
 * Scans four inputs while the attached saver sleeps and wakes it at the first frame whose largest
 * magnitude reaches the threshold. The saver comes in through handleMessage; until then process
 * does nothing.
 */
#include "modular/MonoTimeSaver.h"

#include "modular/setup_messages.h"

#include <math.h>

int MonoTimeSaver::acceptsMessage(int kind)
{
    return kind == SETUP_CPU_TIME_SAVER;
}

int MonoTimeSaver::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_CPU_TIME_SAVER)
        return 0;
    saver = setup_read_time_saver(args);
    if (saver == nullptr)
        return 1;
    threshold = saver->threshold; // later changes of the saver's threshold are not followed
    time_saver_wake_saver(saver);
    return 1;
}

void MonoTimeSaver::process(int numFrames)
{
    if (saver == nullptr || saver->awake)
        return;
    const float *in[inputCount];
    for (int k = 0; k < inputCount; ++k)
    {
        // One absent buffer skips the whole scan, so the loop below can read each pointer.
        in[k] = inputBuffer(k + 1);
        if (in[k] == nullptr)
            return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        float peak = 0.0f;
        for (int k = 0; k < inputCount; ++k)
        {
            const float magnitude = fabsf(in[k][i]);
            if (magnitude > peak)
                peak = magnitude;
        }
        // Reaching the threshold is enough: at 0.5, a sample of -0.5 wakes the saver.
        if (peak >= threshold)
        {
            time_saver_wake_saver(saver);
            return;
        }
    }
}
