// Stage rules of the classic envelopes over either segment shape, the modulation of their times
// and levels in octaves, and the stage reports to the module's listener.
#pragma once

#include "modular/QelGuiQueueWriter.h"
#include "modular/module.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/synthesis/envelope_segments.h"

#include <math.h>
#include <stdint.h>

enum
{
    ENVELOPE_ATTACK = 1,
    ENVELOPE_DECAY = 2,
    ENVELOPE_HOLD = 3,    // adsr's sustain, adar's hold at the peak
    ENVELOPE_RELEASE = 4, // also adsr's rest; adar's release before the gate was seen low
    ENVELOPE_RESTING = 5  // adar's release after the gate was seen low, and its rest
};

// What the stages start their segments with: times in seconds, levels.
typedef struct t_envelope_levels
{
    float attack, decay, sustain, release;
    float peak; // the attack's target
} t_envelope_levels;

// Octaves of a modulation input times its gain. An input that is no finite number counts as 0.5
// (no effect); the result stays within +-64 octaves, so a level scaled by it stays finite.
static inline float envelope_octaves(float input, float gain)
{
    const float octaves = ((isfinite(input) ? input : 0.5f) - 0.5f) * gain;
    if (!(octaves == octaves))
        return 0.0f;
    return octaves > 64.0f ? 64.0f : (octaves < -64.0f ? -64.0f : octaves);
}

// A set time under modulation: each octave up halves it.
static inline float envelope_modulated_time(float seconds, float input, float gain)
{
    return seconds / fast_exp2(envelope_octaves(input, gain));
}

// adsr's stages over n gate samples; returns the stage after the last. attack_start(i, levels)
// runs on the sample i that starts an attack, before the attack's segment.
template <typename Shape, typename AttackStart>
static inline int32_t adsr_stages(Shape &shape, int32_t stage, float rate,
                                  t_envelope_levels &levels, const float *gate, float *out, int n,
                                  AttackStart attack_start)
{
    // Up to the end of the decay the gate is on above 0.1; from the sustain on, off below it.
    for (int i = 0; i < n; ++i)
    {
        const float g = gate[i];
        switch (stage)
        {
            case ENVELOPE_ATTACK:
            case ENVELOPE_DECAY:
                if (!(g > 0.1f))
                {
                    shape.start(rate, levels.release, 0.0f);
                    stage = ENVELOPE_RELEASE;
                }
                else if (shape.running())
                    shape.step();
                else if (stage == ENVELOPE_ATTACK)
                {
                    shape.end_attack();
                    shape.start(rate, levels.decay, levels.sustain);
                    stage = ENVELOPE_DECAY;
                }
                else
                {
                    shape.hold(levels.sustain);
                    stage = ENVELOPE_HOLD;
                }
                break;
            case ENVELOPE_HOLD:
                if (g < 0.1f)
                {
                    shape.start(rate, levels.release, 0.0f);
                    stage = ENVELOPE_RELEASE;
                }
                else
                    shape.hold(levels.sustain);
                break;
            default:
                if (g < 0.1f)
                    shape.step();
                else
                {
                    attack_start(i, levels);
                    shape.start(rate, levels.attack, levels.peak);
                    stage = ENVELOPE_ATTACK;
                }
                break;
        }
        out[i] = shape.value();
    }
    return stage;
}

// adar's stages: the attack ends into the hold (mode non-zero, AR) or straight into the release
// (mode 0, AD). A new attack needs the gate seen low after the last one.
template <typename Shape, typename AttackStart>
static inline int32_t adar_stages(Shape &shape, int32_t stage, int32_t mode, float rate,
                                  t_envelope_levels &levels, const float *gate, float *out, int n,
                                  AttackStart attack_start)
{
    for (int i = 0; i < n; ++i)
    {
        const float g = gate[i];
        switch (stage)
        {
            case ENVELOPE_ATTACK:
                if (!(g > 0.1f))
                {
                    shape.start(rate, levels.release, 0.0f);
                    stage = ENVELOPE_RELEASE;
                }
                else if (shape.running())
                    shape.step();
                else
                {
                    shape.end_attack();
                    if (mode != 0)
                        stage = ENVELOPE_HOLD;
                    else
                    {
                        shape.start(rate, levels.release, 0.0f);
                        stage = ENVELOPE_RELEASE;
                    }
                }
                break;
            case ENVELOPE_HOLD:
                if (g < 0.1f)
                {
                    shape.start(rate, levels.release, 0.0f);
                    stage = ENVELOPE_RELEASE;
                }
                break;
            case ENVELOPE_RELEASE:
                shape.step();
                if (g < 0.1f)
                    stage = ENVELOPE_RESTING;
                break;
            default:
                if (g < 0.1f)
                    shape.step();
                else
                {
                    attack_start(i, levels);
                    shape.start(rate, levels.attack, levels.peak);
                    stage = ENVELOPE_ATTACK;
                }
                break;
        }
        out[i] = shape.value();
    }
    return stage;
}

// Reports go out only while the module carries the engine's saved flag; the reported stage
// follows the stage either way. One indicator per stage, ids 10 + stage, switched off then on:
static inline void envelope_report_stages(t_module *m, int32_t *reported, int32_t stage)
{
    if (stage == *reported)
        return;
    if (m->saved != 0 && m->listener != nullptr)
    {
        m->listener->writeInt(m, *reported + 10, 0);
        m->listener->writeInt(m, stage + 10, 1);
    }
    *reported = stage;
}

// or one activity indicator, id 11, on from the attack until the gate has fallen after it.
static inline void envelope_report_activity(t_module *m, int32_t *reported, int32_t stage)
{
    if (stage == *reported)
        return;
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(
            m, 11,
            stage == ENVELOPE_ATTACK || stage == ENVELOPE_HOLD || stage == ENVELOPE_RELEASE ? 1
                                                                                            : 0);
    *reported = stage;
}
