// Stroke generation of the chord-stroke module: which strings a stroke plays, in which order, at
// which times and how loud. Mechanical strokes pluck every string of the range at the trigger's
// strength; natural strokes shape the velocities with a bell over the strings.
#include "modular/MidiEventList.h"
#include "modules/chords/FrelkFrelkmerModule.h"
#include "modules/dsp/fast_exp2.h"

#include <algorithm>

namespace
{
constexpr int kNatural = 1;

// A non-negative sample count from a float, held where the conversion is defined.
uint32_t sampleCount(float x)
{
    // The negated comparison also catches NaN, which a plain x <= 0 test would let through to an
    // undefined conversion.
    if (!(x > 0.0f))
        return 0;
    return x < 4.0e9f ? (uint32_t)x : 4000000000u;
}
} // namespace

uint32_t FrelkFrelkmerModule::stepSamples(float x, int v) const
{
    // Maps v to -1 at 0, 0 at 64 and about 1 at 127. With veloMod at 1, the hardest stroke halves
    // the step and the softest doubles it.
    const float d = v > 64 ? (float)(v - 64) * 0.015873017f : (float)v * 0.015625f - 1.0f;
    const float w = fast_exp2(-veloMod.getValue() * d);
    return sampleCount((float)sampleCount(x * (float)sampleRate) * w);
}

// The second generation's range: the whole guitar (a three-string shape from its lowest string),
// ending at the bass string.
FrelkFrelkmerModule::Range FrelkFrelkmerModule::strokeRange2(bool e) const
{
    const int n = noteCount();
    int lowest = -1, highest = -1;
    unsigned mask = 0;
    for (int s = 0; s < kStringCount; ++s)
        if (hasNote(s))
        {
            if (lowest < 0)
                lowest = s;
            highest = s;
            mask |= 1u << s;
        }
    if (n == 1 || n == 2)
        return {lowest, highest};
    Range r{0, 5};
    // The masks are three adjacent strings: 0 to 2, 2 to 4 and 3 to 5.
    if (mask == 0x07 || mask == 0x1C || mask == 0x38)
        r.lo = std::max(r.lo, lowest);
    if (n >= 3)
    {
        // Bass exclusion ends the range before the bass string and at string 3 at the latest:
        // bassA 5 gives 3, bassA 2 gives 1.
        if (e)
            r.hi = bassA > 3 ? std::min(r.hi, 3) : std::min(r.hi, bassA - 1);
        r.hi = std::min(r.hi, (int)bassA);
    }
    return r;
}

FrelkFrelkmerModule::Range FrelkFrelkmerModule::strokeRange(int v, bool e) const
{
    if (secondGeneration)
        return strokeRange2(e);
    const int n = noteCount();
    int lowest = -1, highest = -1;
    for (int s = 0; s < kStringCount; ++s)
        if (hasNote(s))
        {
            if (lowest < 0)
                lowest = s;
            highest = s;
        }
    if (n == 1 || n == 2)
        return {lowest, highest};

    Range r{};
    const auto preset = [&r](int toChoice, int fromChoice)
    {
        r.lo = 3 - toChoice;
        // Choice 3 would end at string 2, before a range that starts at 3, so with toChoice 0 the
        // end is held at 3 and one string remains.
        r.hi = fromChoice == 3 ? (toChoice == 0 ? 3 : 2) : 5 - fromChoice;
    };
    if (!altRange)
    {
        if (held(10) || held(11) || held(12))
            r = {0, 5};
        else
            preset(to.getMidiValue(), from.getMidiValue());
    }
    else if (held(10))
        r = {3, 5};
    else if (held(11))
        r = {1, 4};
    else if (held(12))
        r = {0, 2};
    else
        preset(altTo.getMidiValue(), altFrom.getMidiValue());

    unsigned mask = 0;
    for (int s = 0; s < kStringCount; ++s)
        mask |= hasNote(s) ? 1u << s : 0u;
    if (mask == 0x07 || mask == 0x1C || mask == 0x38)
        r.lo = std::max(r.lo, lowest);
    else if (r.lo < 3)
    {
        float a = v <= 64 ? (float)v * 0.0078125f : (float)(v - 64) * 0.007936508f + 0.5f;
        // Softer strokes reach fewer strings. held(13) turns this off, and held(14) keeps it but
        // skips the shaping by rangeVeloMod.
        bool narrow = !held(13);
        if (narrow && !held(14))
        {
            const float q = rangeVeloMod.getValue();
            // At 0.5 the value stays as it is; above, it shrinks and narrows more; below, it grows
            // and narrows less. For v = 32, q = 1 turns 0.25 into 0.0625, which is 8 on the scale
            // below.
            if (q > 0.5f)
                a = a * ((q - 0.5f) * 2.0f * (a - 1.0f) + 1.0f);
            else if (2.0f * q <= a)
                narrow = false;
            else
                a = a / (2.0f * q);
        }
        if (narrow)
        {
            const int q =
                a > 0.5f ? (int)((a - 0.5f) * 126.0f + 0.1f) + 64 : (int)(a * 128.0f + 0.1f);
            if (q < 16 && hasNote(2) && hasNote(3))
                r = {std::max(r.lo, 2), std::min(r.hi, 3)};
            else if (q < 32 && !classicStyle && n == 6)
                r = {std::max(r.lo, 2), std::min(r.hi, 4)};
            else if (q < 32)
                r = {std::max(r.lo, 1), std::min(r.hi, 3)};
            else if (q < 64)
                r = {std::max(r.lo, 1), std::min(r.hi, 4)};
            else if (q < 96 && (classicStyle || n > 4))
                r.lo = std::max(r.lo, 1);
        }
    }
    // Applied last, so it trims the narrowed range too. The end can fall below the start, and the
    // pluck loops then send nothing.
    if (e && n >= 1)
        r.hi = bassA > 3 ? std::min(r.hi, 3) : std::min(r.hi, bassA - 1);
    return r;
}

// Brings a bass that sounds on bassB back to bassA. The strokes call it before they count notes
// and read the range.
void FrelkFrelkmerModule::bassReturn(uint32_t t)
{
    if (!bassExclusion && bassSwap && sounding[bassB])
        moveBassNote(t, bassB, bassA);
}

void FrelkFrelkmerModule::pluck(uint32_t t, int s, int velocity)
{
    out->add(t, 0xB6, (uint8_t)(30 + s), (uint8_t)velocity);
}

void FrelkFrelkmerModule::strokeDown(uint32_t t, float x, int v, bool e, int kind)
{
    const uint32_t step = stepSamples(x, v);
    int first = 0, last = 0;
    int lastVelocity = std::min(v, 127);
    if (kind == 18 && (shortStroke || secondGeneration))
    {
        // The lowest-pitched strings of the chord: two or three from its lowest.
        int j = -1;
        // Stopping at string 2 keeps j - 1 and j - 2 valid indices.
        for (int s : {5, 4, 3, 2})
            if (hasNote(s))
            {
                j = s;
                break;
            }
        if (j >= 0)
        {
            first = j;
            if (hasNote(j - 1) && !hasNote(j - 2))
                last = j - 1;
            else if (!hasNote(j - 1) && hasNote(j - 2))
                last = j - 2;
            else
            {
                last = v > 64 ? j - 2 : j - 1;
                // The second generation softens the last of three strings chosen by a mezzo
                // velocity.
                if (secondGeneration && v > 64 && v <= 103)
                    lastVelocity = (int)(0.025f * (float)(v - 64) * (float)v);
            }
        }
        else if (hasNote(1))
            first = 1, last = 0;
        else if (hasNote(0))
            first = last = 0;
        else
            first = 4, last = 3;
    }
    else
    {
        if (!e)
            bassReturn(t);
        const int n = noteCount();
        if (strokeType.getMidiValue() == kNatural && (n == 0 || n >= 4))
        {
            naturalStroke(t, step, v, e, true);
            return;
        }
        const Range r = strokeRange(v, e);
        first = r.hi, last = r.lo;
    }
    // k counts both time steps and strings, from the largest index down. Strings without a note
    // are plucked as well.
    for (int k = 0; first - k >= last; ++k)
        pluck(t + (uint32_t)k * step, first - k,
              first - k == last ? lastVelocity : std::min(v, 127));
}

void FrelkFrelkmerModule::strokeUp(uint32_t t, float x, int v, bool e, int kind)
{
    if (!e)
        bassReturn(t);
    const int n = noteCount();
    const Range r = strokeRange(v, e);
    uint32_t step = stepSamples(x, v);
    int softened = v;
    const bool natural = strokeType.getMidiValue() == kNatural;
    // Quicker and softer: 100 becomes 75. With one to three notes the plain loop below keeps the
    // shorter step but plays at the original v.
    if (natural && (kind == 21 || n == 0))
    {
        step = sampleCount((float)step * 0.85f);
        softened = (int)((float)v * 0.75f);
    }
    if (natural && (n == 0 || n >= 4))
    {
        naturalStroke(t, step, softened, e, false);
        return;
    }
    int velocity = v;
    for (int k = 0; r.lo + k <= r.hi; ++k)
    {
        // The first string is accented and those after the second fade by 5 percent each: 70 gives
        // 80, 70, 66, 62.
        if (classicStyle)
            velocity = k == 0 ? std::min(127, 8 * v / 7) : k == 1 ? v : velocity * 95 / 100;
        pluck(t + (uint32_t)k * step, r.lo + k, velocity);
    }
}

// The strings from the lowest-indexed to the highest-indexed one with a note (all six without
// notes), less the top one under bass exclusion, under a bell of velocities.
void FrelkFrelkmerModule::naturalStroke(uint32_t t, uint32_t step, int v, bool e, bool down)
{
    int lo = -1, hi = -1;
    for (int s = 0; s < kStringCount; ++s)
        if (hasNote(s))
        {
            if (lo < 0)
                lo = s;
            hi = s;
        }
    if (e && hi > lo)
        --hi;
    if (noteCount() == 0)
        lo = 0, hi = 5;

    // Shifts the centre of the bell along the strings. For a down stroke, modulation 1 brings it
    // to 2 and -1 to 5.5; for an up stroke the two ends are swapped.
    const float m7 = modulation(7);
    float c;
    if (down)
    {
        c = centerDown.value;
        if (m7 > 0.0f)
            c += m7 * (2.0f - c);
        else if (m7 < 0.0f)
            c += m7 * (c - 5.5f);
        c = std::max(1.0f, std::min(c, 6.0f));
    }
    else
    {
        const float g = centerUp.value;
        c = 5.0f - g;
        if (m7 > 0.0f)
            c += m7 * (g + 0.5f);
        else if (m7 < 0.0f)
            c += m7 * (3.0f - g);
    }
    // Where the bell rounds down to 0, a floor of 1 still plucks the string faintly, and a floor
    // of 0 leaves it out.
    const int floors[kStringCount] = {c < 2.0f ? 1 : 0,  c <= 3.0f ? 1 : 0, 1, 1,
                                      c >= 2.0f ? 1 : 0, c > 3.0f ? 1 : 0};
    float sigma = fast_exp2(2.0f * modulation(5)) * (down ? deviationDown : deviationUp).value;
    if (v > 64)
        sigma += (float)(v - 64) * 0.015873017f * (down ? deviationDownMod : deviationUpMod).value;
    bool open = false;
    for (int s = 0; s < kStringCount; ++s)
        open = open || (hasNote(s) && !mutes[s]);
    // Without a string that has a note and is not muted, the bell narrows by a third.
    if (!open)
        sigma *= 0.67f;
    const int peak = modulatedVelocity(v);
    int profile[kStringCount];
    for (int i = 0; i < kStringCount; ++i)
    {
        const float d = (float)i - c;
        // The bell is a power of two, so one sigma from the centre leaves about 0.71 of the peak.
        const float level = fast_exp2(-d * d * 0.5f / (sigma * sigma)) * (float)peak;
        const int p = level > 0.0f ? (int)std::min(level, 127.0f) : 0;
        profile[i] = p > 0 ? p : floors[i];
    }
    // Bass exclusion without notes plays all six strings from profile entry 4: the sixth pluck
    // takes entry 0 again rather than reading before the profile.
    const int o = hi < 4 || e ? 4 : hi;
    for (int k = 0; k <= hi - lo; ++k)
    {
        // The profile is read from entry o downward in both directions, so the first string
        // plucked gets entry o even in an up stroke. A string left out still uses up its time
        // step.
        const int velocity = profile[std::max(o - k, 0)];
        if (velocity > 0)
            pluck(t + (uint32_t)k * step, down ? hi - k : lo + k, velocity);
    }
}
