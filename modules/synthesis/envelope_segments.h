// Segments of the classic envelopes (adar, adsr, vadar, vadsr): from the current level towards a
// target over a time, in a linear or an exponential shape. Each shape keeps its own level.
#pragma once

#include <stdint.h>

// Targets stay inside this bound, so that the step arithmetic (w up to 2 pi) cannot overflow into
// an infinity that the next segment would turn into a NaN for good.
#define ENVELOPE_LEVEL_LIMIT 1e30f

typedef struct t_linear_segment
{
    float value;       // the shape's output level
    float target;      // level of the current segment
    float increment;   // change per sample
    int32_t remaining; // samples left; 0 holds the value where the increments brought it
} t_linear_segment;

typedef struct t_exponential_segment
{
    float value;       // the shape's output level
    float target;      // level approached, and snapped to when the segment is done
    float complement;  // coefficient - 1
    float coefficient; // 2 pi over the length in samples
    int32_t remaining; // samples left
} t_exponential_segment;

// Whole samples of a segment x samples long. Shorter than one sample, negative or no number: an
// instant segment; beyond the int range the count saturates instead of converting undefined.
static inline int32_t envelope_segment_length(float x)
{
    if (!(x >= 1.0f))
        return 0;
    if (x >= 2147483648.0f)
        return INT32_MAX;
    return (int32_t)x;
}

static inline float envelope_bounded_level(float level)
{
    if (!(level == level))
        return 0.0f;
    return level > ENVELOPE_LEVEL_LIMIT    ? ENVELOPE_LEVEL_LIMIT
           : level < -ENVELOPE_LEVEL_LIMIT ? -ENVELOPE_LEVEL_LIMIT
                                           : level;
}

// Linear shape. Works on a copy of the record's segment; the caller stores it back.
struct LinearShape
{
    typedef t_linear_segment segment_type;
    t_linear_segment s;

    float value() const { return s.value; }
    bool running() const { return s.remaining != 0; }
    void start(float sample_rate, float seconds, float level)
    {
        const float target = envelope_bounded_level(level);
        const int32_t n = envelope_segment_length(sample_rate * seconds);
        if (n != 0)
        {
            s.increment = (target - s.value) / (float)n;
            s.remaining = n;
        }
        else
        {
            s.value = target;
            s.remaining = 0;
        }
        s.target = target;
    }
    // A linear segment never snaps: it ends wherever its increments brought it.
    void step()
    {
        if (s.remaining != 0)
        {
            --s.remaining;
            s.value += s.increment;
        }
    }
    void end_attack() {}
    void hold(float level)
    {
        s.value = s.target = envelope_bounded_level(level);
        s.remaining = 0;
    }
};

// Exponential shape: w = 2 pi / x closes all but about e^-2pi of the distance in n steps, then
// the level snaps to the target.
struct ExponentialShape
{
    typedef t_exponential_segment segment_type;
    t_exponential_segment s;

    float value() const { return s.value; }
    bool running() const { return s.remaining != 0; }
    void start(float sample_rate, float seconds, float level)
    {
        const float target = envelope_bounded_level(level);
        const float x = sample_rate * seconds;
        const int32_t n = envelope_segment_length(x);
        s.target = target;
        s.remaining = n;
        if (n != 0)
        {
            s.coefficient = 6.2831855f / x; // the unrounded length; 0 for an endless one
            s.complement = s.coefficient - 1.0f;
        }
        else
            s.value = target;
    }
    void step()
    {
        if (s.remaining != 0)
        {
            --s.remaining;
            const float pull = s.target * s.coefficient;
            const float keep = s.complement * s.value;
            s.value = pull - keep;
        }
        else
            s.value = s.target;
    }
    void end_attack() { s.value = s.target; }
    void hold(float level)
    {
        s.value = s.target = envelope_bounded_level(level);
        s.remaining = 0;
    }
};

// Both shapes at rest at level 0, as a creator or a reset leaves them.
static inline void envelope_clear_segments(t_linear_segment *linear,
                                           t_exponential_segment *exponential)
{
    linear->value = linear->target = 0.0f;
    linear->remaining = 0;
    exponential->value = exponential->target = 0.0f;
    exponential->remaining = 0;
}
