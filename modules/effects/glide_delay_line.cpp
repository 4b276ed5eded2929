/*
 * Sizes, reserves and frees the line, and aims the delay that the header's step function then
 * moves; freeing relies on the size stored at init.
 */
#include "modules/effects/glide_delay_line.h"

#include "parameters/parameter_math.h"
#include "platform/zeroed_reservation.h"

#include <stdlib.h>

int32_t glide_delay_line_size(float sample_rate)
{
    if (sample_rate <= 24000.0f)
        return 131072;
    if (sample_rate <= 48000.0f)
        return 262144;
    return sample_rate <= 96000.0f ? 524288 : 1048576;
}

bool glide_delay_line_init(t_glide_delay_line *d, float sample_rate)
{
    d->size = glide_delay_line_size(sample_rate);
    d->mask = d->size - 1;
    d->line = (float *)zeroed_reservation_alloc((size_t)d->size * sizeof(float));
    d->k = 6.2831855f / sample_rate;
    d->k_minus_1 = d->k - 1.0f;
    return d->line != nullptr;
}

void glide_delay_line_free(t_glide_delay_line *d)
{
    zeroed_reservation_free(d->line, (size_t)d->size * sizeof(float));
    d->line = nullptr;
}

// The glide leaves about e^(-2 pi), or 0.2%, of the distance after one second, and the step
// function then takes the target itself. Aiming again midway restarts the count from the current
// delay.
void glide_delay_line_aim(t_glide_delay_line *d, float target, float sample_rate)
{
    // Beyond the line the distance wraps anyway; the cap keeps its whole part an int.
    d->target = target > 1.0e9f ? 1.0e9f : (target > 0.0f ? target : 0.0f);
    d->glide = parameter_math::truncToInt(sample_rate);
    d->k = 6.2831855f / sample_rate;
    d->k_minus_1 = d->k - 1.0f;
    if (d->glide == 0)
        d->current = target;
}
