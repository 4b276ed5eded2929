/*
 * Plays a list of timed segments as an envelope, one value per step, under a gate. A gate call
 * first handles the edge, which picks and enters a segment, and then steps; entering works out the
 * target, the remaining sample count and the linear or exponential step. When the count has run
 * out, the next step goes to segmentEnd, which holds, loops, moves on or goes idle. A
 * currentSegment of -1 means that no segment is playing: the envelope is idle, frozen or gliding
 * to its start level. The setters may change a running segment, which then continues from its
 * present value.
 */
#include "modules/dsp/SegmentEnvelope.h"

#include "modules/dsp/fast_exp2.h"

#include <limits.h>
#include <math.h>

namespace
{
// An exponential segment aims 3.14 % beyond its level, with k = this / its sample count, so that
// it arrives after about that many steps.
constexpr float expShape = 3.4906588f;
// After the full count about e^-3.49 = 0.03 of the distance is left, and 1.0314 x (1 - 0.0305) is
// about 1, so the curve meets the real level there.
constexpr float expOvershoot = 1.0313935f;

// A modulation that is not a number counts as none, so the envelope never stays NaN.
float finiteOrZero(float x)
{
    return isfinite(x) ? x : 0.0f;
}

// Sample counts saturate instead of converting out of range.
int sampleCount(float samples)
{
    // The negated test sends a NaN to 0 as well. Fractions are cut: 0.01 s at 44100 Hz is 441
    // samples, and 0.9 of a sample is none.
    if (!(samples > 0.0f))
        return 0;
    if (samples >= 2147483648.0f)
        return INT_MAX;
    return (int)samples;
}

// Level modulation above 2^64 is held there, so a wild input cannot make the target infinite.
float levelFactor(float exponent)
{
    if (exponent > 64.0f)
        exponent = 64.0f;
    else if (exponent < -64.0f)
        exponent = -64.0f;
    return fast_exp2(exponent);
}

// Starts the curve from the present value. Going from 0 to 1 in 100 samples, k is 0.0349 and the
// aim 1.0314, so the first step reaches about 0.036. The caller sets `remaining`; the curve itself
// does not stop at the level.
void aimExponential(SegmentEnvelope &e, float samples)
{
    const float k = expShape / samples;
    e.expCoefficient = k;
    e.expCoefficientMinusOne = k - 1.0f;
    e.overshootTarget = e.value + (e.target - e.value) * expOvershoot;
}
} // namespace

// Sets up the motion from the present value, so a segment starts without a jump. The caller sets
// currentSegment. Level modulation scales in octaves, and positive time modulation shortens: 0.1 s
// with t = 1 and a depth of 1 becomes about 0.05 s.
void SegmentEnvelope::Segment::enter(SegmentEnvelope &e, float l, float t) const
{
    l = finiteOrZero(l);
    t = finiteOrZero(t);
    e.target = level * levelFactor(l * levelModDepth);
    const float seconds = time * fast_exp2(-(t * timeModDepth));
    const float samples = e.sampleRate * seconds;
    e.remaining = sampleCount(samples);
    if (e.remaining <= 0)
    {
        // Less than one sample long: the level is taken at once, and the next step ends the
        // segment.
        e.value = e.target;
        e.remaining = 0;
        e.segmentTime = 0.0f;
        return;
    }
    e.segmentTime = seconds;
    if (curve != 1)
    {
        e.linear = true;
        e.increment = (e.target - e.value) / (float)e.remaining;
    }
    else
    {
        e.linear = false;
        aimExponential(e, samples);
    }
}

bool SegmentEnvelope::isInstant(int index) const
{
    // Judged by the stored time, without modulation, so modulation cannot change which segments
    // are passed over.
    return segments[(size_t)index].time * instantRate < 1.0f;
}

bool SegmentEnvelope::addSegment(float level, float time, int curve, bool sustain)
{
    if (!(time >= 0.0f))
        return false; // negative or not a number
    Segment s;
    s.curve = curve;
    s.level = level;
    s.time = time;
    // Only the first request for a sustain counts; later segments that ask for it are added as
    // ordinary ones.
    if (sustain && sustainIndex < 0)
    {
        s.sustainFlag = true;
        // Taken before the push, the size is the index the new segment will get.
        sustainIndex = (int)segments.size();
    }
    segments.push_back(s);
    return true;
}

bool SegmentEnvelope::removeSegment(int index)
{
    if (!validIndex(index))
        return false;
    segments.erase(segments.begin() + index);
    // The sustain mark follows its segment: with the sustain at 3, removing segment 1 moves it to
    // 2, and removing segment 3 leaves none.
    if (sustainIndex == index)
        sustainIndex = -1;
    else if (sustainIndex > index)
        --sustainIndex;
    return true;
}

void SegmentEnvelope::setSustainSegment(int index)
{
    if (validIndex(sustainIndex))
        segments[(size_t)sustainIndex].sustainFlag = false;
    if (index < 0)
    {
        sustainIndex = -1;
        return;
    }
    if (!validIndex(index))
        return;
    segments[(size_t)index].sustainFlag = true;
    sustainIndex = index;
}

void SegmentEnvelope::setLoop(int start, int end)
{
    // `end` is exclusive and may equal the segment count: a loop from 1 to 3 repeats segments 1
    // and 2. Bounds outside the list switch the loop off.
    if (start < 0 || end > (int)segments.size())
    {
        loopStart = -1;
        loopEnd = -1;
        return;
    }
    loopStart = start;
    loopEnd = end;
}

void SegmentEnvelope::setSegmentCurve(int index, int curve)
{
    if (validIndex(index))
        segments[(size_t)index].curve = curve;
}

void SegmentEnvelope::setSegmentLevelModDepth(int index, float depth)
{
    if (validIndex(index))
        segments[(size_t)index].levelModDepth = depth;
}

void SegmentEnvelope::setSegmentTimeModDepth(int index, float depth)
{
    if (validIndex(index))
        segments[(size_t)index].timeModDepth = depth;
}

void SegmentEnvelope::setSegmentTime(int index, float time)
{
    if (!validIndex(index))
        return;
    if (!(time >= 0.0f))
        time = 0.0f;
    Segment &s = segments[(size_t)index];
    s.time = time;
    // Only the running segment needs its motion recomputed; while idle, currentSegment is -1 and
    // matches no valid index.
    if (index != currentSegment)
        return;
    float seconds = time * fast_exp2(-(timeModulation * s.timeModDepth));
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    // The new duration minus the time already spent.
    const float left = (float)remaining / sampleRate - segmentTime + seconds;
    if (left > 0.0f)
    {
        remaining = sampleCount(left * sampleRate);
        if (remaining >= 1)
        {
            if (linear)
                increment = (target - value) / (float)remaining;
            else
                aimExponential(*this, left * sampleRate);
            segmentTime = seconds;
            return;
        }
    }
    remaining = 0;
    value = target;
    segmentTime = seconds;
}

void SegmentEnvelope::setSegmentLevel(int index, float level)
{
    if (!validIndex(index))
        return;
    Segment &s = segments[(size_t)index];
    s.level = level;
    if (index != currentSegment)
        return;
    target = level * levelFactor(levelModulation * s.levelModDepth);
    // A segment that has arrived, such as a held sustain, jumps to its new level; one still moving
    // keeps its remaining count and only changes its slope.
    if (remaining < 1)
    {
        value = target;
        return;
    }
    if (linear)
        increment = (target - value) / (float)remaining;
    else
        aimExponential(*this, (float)remaining);
}

float SegmentEnvelope::gate(bool on, float l)
{
    return gateWithModulation(on, l, 0.0f, 1);
}

// Handles one possible edge and then advances `count` steps with the same gate and modulation. The
// result is the value after the edge but before the steps, so a jump caused by the edge already
// shows in it.
float SegmentEnvelope::gateWithModulation(bool on, float l, float t, int count)
{
    handleEdge(on, l, t);
    const float before = value;
    for (int i = 0; i < count; ++i)
        run(on, l, t);
    // Both flags change only after the edge has been handled, since handleEdge compares with them.
    // Once `active` has dropped, further calls with the gate off do not trigger the release again.
    previousGate = on;
    active = on ? true : freeRun;
    return before;
}

float SegmentEnvelope::tick()
{
    const float before = value;
    // Repeats the last gate state, so no edge can arise here, with the modulation recorded by
    // enterRecorded.
    run(previousGate, levelModulation, timeModulation);
    return before;
}

void SegmentEnvelope::handleEdge(bool on, float l, float t)
{
    const int count = (int)segments.size();
    if (on && !previousGate && count > 0)
    {
        if (retriggerGlide && retriggerGlideTime > 0.0f && value > 0.0001f)
        {
            // Glide to the start level first; segment 0 follows at the glide's end.
            currentSegment = -1;
            linear = true;
            target = startLevel;
            remaining = sampleCount(sampleRate * retriggerGlideTime);
            // Lets segmentEnd tell this glide from idleness, as currentSegment is -1 in both. It
            // then goes on at index -1 + 1 = 0.
            pendingStart = true;
            if (remaining < 1)
            {
                remaining = 0;
                segmentTime = 0.0f;
            }
            else
            {
                segmentTime = retriggerGlideTime;
                increment = (startLevel - value) / (float)remaining;
            }
            return;
        }
        // Without retriggerGlide, a segment still playing is left at its present value, and
        // segment 0 starts from there.
        if (retriggerGlide || currentSegment < 0)
        {
            value = startLevel;
            linear = true;
            remaining = 0;
            target = startLevel;
            segmentTime = 0.0f;
        }
        pendingStart = false;
        currentSegment = 0;
        if (isInstant(0))
        {
            int i = 0;
            // Leading instant segments only leave their level: with times 0, 0 and 0.2 s the value
            // becomes that of segment 1 and segment 2 is entered. If all are instant, segment 0 is
            // entered.
            while (i < count && isInstant(i))
                value = segments[(size_t)i++].level;
            currentSegment = i < count ? i : 0;
        }
        segments[(size_t)currentSegment].enter(*this, l, t);
        return;
    }
    if (!on && active && !freeRun)
    {
        const int next = findNextSegment();
        if (next >= 0)
        {
            // If the release segment is already playing, it runs on undisturbed.
            if (next != currentSegment)
            {
                currentSegment = next;
                segments[(size_t)next].enter(*this, l, t);
            }
        }
        else if (holdOnRelease)
        {
            // Freezes at the present value; making it the target matters because segmentEnd copies
            // the target into the value.
            linear = true;
            target = value;
            remaining = 0;
            segmentTime = 0.0f;
            currentSegment = -1;
        }
        else
        {
            if (count > 0)
            {
                // The last segment is entered only to work out its modulated target, which the
                // value then takes at once.
                segments[(size_t)(count - 1)].enter(*this, l, t);
                value = target;
                remaining = 0;
                segmentTime = 0.0f;
            }
            currentSegment = -1;
        }
    }
}

void SegmentEnvelope::run(bool on, float l, float t)
{
    if (remaining >= 1)
    {
        if (linear)
            value += increment;
        else
            value = expCoefficient * overshootTarget - expCoefficientMinusOne * value;
        --remaining;
        return;
    }
    // Handing over takes a step of its own: a segment of 441 samples moves for 441 steps, and the
    // 442nd arrives here.
    segmentEnd(on, l, t);
}

void SegmentEnvelope::enterRecorded(int index, float l, float t)
{
    // Kept for tick and for the setters that change a running segment, none of which are given
    // modulation.
    levelModulation = l;
    timeModulation = t;
    currentSegment = index;
    segments[(size_t)index].enter(*this, l, t);
}

void SegmentEnvelope::finish()
{
    currentSegment = -1;
    linear = true;
    remaining = 0;
    segmentTime = 0.0f;
    value = target;
}

void SegmentEnvelope::segmentEnd(bool on, float l, float t)
{
    // Removes what rounding or the exponential aim left between the value and the level.
    value = target;
    if (currentSegment < 0 && !pendingStart)
        return; // idle or frozen
    const int ended = currentSegment;
    const bool loop = loopValid();
    // currentSegment stays as it is, so each further step returns here until the gate falls. A
    // valid loop or free running overrides the sustain.
    if (!loop && on && !freeRun && ended >= 0 && ended == sustainIndex)
        return; // holds at the sustain level while the gate stays on
    pendingStart = false;
    // After the gate falls, a loop without free running no longer wraps, and the envelope moves on
    // past its end.
    const bool wrap = loop && (on || freeRun);
    const int count = (int)segments.size();
    for (int n = ended + 1;; ++n)
    {
        // Crossing the loop's end wraps to its start; otherwise the envelope goes on from there.
        if (wrap && ended < loopEnd && loopEnd <= n)
        {
            if (loopStart < count)
                enterRecorded(loopStart, l, t);
            else
                finish();
            return;
        }
        if (n >= count)
        {
            finish();
            return;
        }
        // An instant sustain segment is entered rather than passed while the gate is on, because
        // the hold above needs it as the current segment.
        if (!isInstant(n) || (on && !loop && !freeRun && n == sustainIndex))
        {
            enterRecorded(n, l, t);
            return;
        }
        // A passed segment's level is where the envelope stands, also when nothing follows.
        value = target = segments[(size_t)n].level;
        currentSegment = n;
    }
}

// Picks the release segment: the one at the loop's end, else the one after the sustain, else the
// last. The result is -1 if there are no segments or, without a loop, if the sustain is the last
// one.
int SegmentEnvelope::findNextSegment() const
{
    const int count = (int)segments.size();
    if (count == 0)
        return -1;
    int n;
    if (loopValid())
        n = loopEnd < count - 1 ? loopEnd : count - 1;
    else if (sustainIndex >= 0)
    {
        n = sustainIndex + 1;
        if (n >= count)
            return -1;
    }
    else
        n = count - 1;
    if (!isInstant(n))
        return n;
    // An instant choice gives way to the nearest later segment with a duration, then to the
    // nearest earlier one, but never back to the sustain or before it. With times 0.1, 0 and 0 and
    // no sustain or loop, the result is segment 0.
    for (int i = n + 1; i < count; ++i)
        if (!isInstant(i))
            return i;
    const int lowest = sustainIndex >= 0 ? sustainIndex + 1 : 0;
    for (int i = n - 1; i >= lowest; --i)
        if (!isInstant(i))
            return i;
    return n;
}

// Clears the playing state only; segments, sustain and loop stay. The value becomes 0, not
// startLevel, and the next gate that is on counts as a new edge.
void SegmentEnvelope::reset()
{
    currentSegment = -1;
    linear = true;
    remaining = 0;
    value = 0.0f;
    segmentTime = 0.0f;
    target = 0.0f;
    previousGate = false;
    active = false;
}
