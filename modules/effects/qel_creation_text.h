// The creation text of the QEL effects, "%f %d %63s": sample rate, buffer size (not kept) and
// instance name. A text without a usable rate or without the name makes no module.
#pragma once

#include "platform/text_scan.h"

#include <math.h>

inline bool qel_read_creation_text(const char *text, float *sample_rate, char name[64])
{
    int buffer_size = 0;
    return text != nullptr && text_scan(text, "%f %d %63s", sample_rate, &buffer_size, name) == 3 &&
           isfinite(*sample_rate) && *sample_rate > 0.0f;
}
