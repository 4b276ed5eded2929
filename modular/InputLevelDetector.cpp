#include "modular/InputLevelDetector.h"

#include <math.h>

int InputLevelDetector::process(t_time_saver *saver, const float *samples, int n)
{
    if (saver == nullptr || samples == nullptr)
        return 0;
    float level = saver->level;
    for (int i = 0; i < n; ++i)
    {
        level = level * 0.95f + samples[i] * 0.05f; // the signed sample, not its magnitude
        if (!(fabsf(level) < saver->threshold))     // a NaN level counts as signal too
        {
            // A NaN or infinite level would never decay again; it has done its waking.
            saver->level = isfinite(level) ? level : 0.0f;
            time_saver_wake_saver(saver);
            return 1;
        }
        if (saver->countdown > 0)
            --saver->countdown;
        else
            time_saver_sleep(saver);
    }
    saver->level = level;
    return 0;
}
