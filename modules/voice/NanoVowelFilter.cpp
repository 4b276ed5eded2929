/*
 * Turns a base frequency, a Q and a position between vowels into three resonances and mixes them
 * into one output. setTargets hands the values to the ports; update picks up a change, and
 * recompute then blends two table rows, rebuilds the section coefficients at once and lets the
 * levels jump or glide. process runs the sections side by side on the same input and advances the
 * glide, so the order for each block is targets, update, process.
 */
#include "modules/voice/NanoVowelFilter.h"

#include "modules/voice/nano_ports.h"

#include <float.h>
#include <math.h>

namespace
{
struct Vowel
{
    float ratio[3]; // formant frequencies over 270 Hz
    float level[3];
};

constexpr Vowel row(float f1, float f2, float f3, float a1, float a2, float a3)
{
    return Vowel{{f1 / 270.0f, f2 / 270.0f, f3 / 270.0f}, {a1, a2, a3}};
}

const Vowel vowelTable[NanoVowelFilter::rows] = {
    row(270, 2290, 3010, 0.63f, 0.063f, 0.05f),
    row(390, 1990, 2550, 0.71f, 0.071f, 0.045f),
    row(530, 1840, 2480, 0.79f, 0.14f, 0.063f),
    row(650, 1720, 2410, 0.89f, 0.25f, 0.089f),
    row(660, 1090, 2440, 0.89f, 0.56f, 0.04f),
    row(570, 840, 2410, 1.0f, 0.45f, 0.02f),
    row(440, 1020, 2240, 0.89f, 0.25f, 0.02f),
    row(300, 870, 2240, 0.71f, 0.11f, 0.0071f),
    row(640, 1190, 2390, 0.89f, 0.89f, 0.045f),
    row(497, 1333, 1636, 0.583571f, 0.230714f, 0.096071f),
};
} // namespace

void NanoVowelFilter::init(float newSampleRate)
{
    sampleRate = newSampleRate;
    nano_port_init(kCutoff, "kCutoff", 0.01f, sampleRate * 0.5f, 1000.0f);
    nano_port_init(kQ, "kQ", 1e-5f, FLT_MAX, 0.70710677f);
    nano_port_init(kVowelIndex, "kVowelIndex", 0.0f, 9.0f, 0.0f);
    kCutoff.update();
    kQ.update();
    kVowelIndex.update();
    // Runs after the port updates because it reads their current values.
    recompute(0);
    firstStep = true;
}

void NanoVowelFilter::setTargets(float baseHz, float q, float position)
{
    nano_port_set(kVowelIndex, position);
    nano_port_set(kCutoff, baseHz);
    nano_port_set(kQ, q);
}

bool NanoVowelFilter::update(int rampFrames)
{
    if (!nano_port_moved(kVowelIndex) && !nano_port_moved(kCutoff) && !nano_port_moved(kQ))
    {
        // With nothing moved the glide ends here; left on, process would keep adding the steps and
        // carry the levels past their targets.
        gainRamping = false;
        return false;
    }
    kVowelIndex.update();
    kCutoff.update();
    kQ.update();
    // The levels jump until the caller clears firstStep, which this method does not do itself.
    recompute(firstStep ? 0 : rampFrames);
    return true;
}

void NanoVowelFilter::recompute(int rampFrames)
{
    const float p = kVowelIndex.current;
    // The whole part picks a row and the rest blends toward the next one. Position 2.25 takes 0.75
    // of row 2 and 0.25 of row 3, so at a base of 270 Hz the first formant is 530 x 0.75 + 650 x
    // 0.25 = 560 Hz.
    int j = (int)floorf(p);
    float fraction = p - (float)j;
    if (j < 0)
    {
        j = 0;
        fraction = p;
    }
    else if (j >= rows)
    {
        j = rows - 1;
        fraction = p - (float)(rows - 1);
    }
    const Vowel &a = vowelTable[j];
    // Position 9 has no next row, so the last row pairs with itself.
    const Vowel &b = vowelTable[j + 1 < rows ? j + 1 : rows - 1];
    const float q = kQ.current;
    const float g8 = 8.0f * sqrtf(q);
    // Above a Q of 100 the bands stop narrowing, while the gain factor g8 goes on growing.
    const float k = 1.0f / fminf(q, 100.0f);
    for (int i = 0; i < 3; ++i)
    {
        float ratio = a.ratio[i], level = a.level[i];
        if (fraction != 0.0f)
        {
            ratio = a.ratio[i] * (1.0f - fraction) + b.ratio[i] * fraction;
            level = a.level[i] * (1.0f - fraction) + b.level[i] * fraction;
        }
        formant[i] = ratio * kCutoff.current;
        const float target = (i == 1 ? -g8 : g8) * level;
        // A glide lands on its target after exactly rampFrames processed frames: from 2 to 4 over
        // 64 frames, each adds 0.03125.
        if (rampFrames == 0)
        {
            gain[i] = target;
            gainStep[i] = 0.0f;
        }
        else
            gainStep[i] = (target - gain[i]) / (float)rampFrames;

        // The band-pass row scaled by k: gain 1 at the formant, bandwidth f / Q.
        const float f = formant[i] >= 10.0f ? fminf(formant[i], 0.49f * sampleRate) : 10.0f;
        // Holding f to 0.49 of the sample rate keeps the angle below pi / 2, where the tangent has
        // its pole. formant[i] keeps the unclamped value.
        const float g = tanf(3.1415927f * f / sampleRate);
        SvfSection &s = section[i];
        // Comes first, as the output row below is built from the section's e and a22.
        s.setMatrix(g, k);
        s.c1 = -2.0f * g * s.e * k;
        s.c2 = (1.0f + s.a22) * k;
        s.d = g * s.e * k;
    }
    gainRamping = rampFrames != 0;
}

void NanoVowelFilter::process(int count)
{
    if (input == nullptr)
        return;
    if (count > frameCapacity)
        count = frameCapacity;
    SvfSection s[3] = {section[0], section[1], section[2]};
    float l0 = gain[0], l1 = gain[1], l2 = gain[2];
    const float d0 = gainStep[0], d1 = gainStep[1], d2 = gainStep[2];
    const bool ramping = gainRamping;
    for (int j = 0; j < count; ++j)
    {
        const float x = input[j];
        output[j] = l0 * s[0].tick(x) + l1 * s[1].tick(x) + l2 * s[2].tick(x);
        if (ramping)
        {
            l0 += d0;
            l1 += d1;
            l2 += d2;
        }
    }
    // One non-finite state clears all three sections, so it cannot circulate into later blocks.
    const bool finite = nano_states_finite(s[0].s1, s[0].s2) &&
                        nano_states_finite(s[1].s1, s[1].s2) &&
                        nano_states_finite(s[2].s1, s[2].s2);
    for (int i = 0; i < 3; ++i)
    {
        section[i].s1 = finite ? s[i].s1 : 0.0f;
        section[i].s2 = finite ? s[i].s2 : 0.0f;
    }
    gain[0] = l0;
    gain[1] = l1;
    gain[2] = l2;
}

void NanoVowelFilter::reset()
{
    for (SvfSection &s : section)
        s.s1 = s.s2 = 0.0f;
    // The next recompute from update jumps to its levels instead of gliding from those before the
    // reset.
    firstStep = true;
}
