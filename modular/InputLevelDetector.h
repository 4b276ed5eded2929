// A CPU time saver used as a module's own input-level detector: the level follower runs over a
// block of samples, wakes the saver on signal and lets it fall asleep after its delay of silence.
#pragma once

#include "modular/time_saver.h"

struct InputLevelDetector : public t_time_saver
{
    // 1 when signal was found (the rest of the block is not examined), else 0.
    static int process(t_time_saver *saver, const float *samples, int n);
};
