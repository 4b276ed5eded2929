// The creation text of gtr_amp and tone_stack: "rate buffer name".
#pragma once

#include "platform/text_scan.h"

#include <math.h>

// False without a positive, finite rate or an instance name.
inline bool guitar_chain_read_text(const char *text, float *rate, char name[64])
{
    int buffer_size = 0;
    name[0] = '\0';
    return text != nullptr && text_scan(text, "%f %d %63s", rate, &buffer_size, name) == 3 &&
           isfinite(*rate) && *rate > 0.0f;
}
