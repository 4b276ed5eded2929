/*
 * Filters blocks with one of four responses, through one section or two equal ones in series.
 * setCutoff and setQ only hand values to the ports; update then recomputes the coefficients if a
 * port moved, and process applies them to at most frameCapacity frames from input. Section states
 * last between blocks until reset clears them.
 */
#include "modules/voice/NanoSvfFilter.h"

#include "modules/voice/nano_ports.h"

#include <float.h>
#include <math.h>

void NanoSvfFilter::init(float newSampleRate, Response newResponse, int newSections)
{
    sampleRate = newSampleRate;
    response = newResponse;
    sections = newSections == 2 ? 2 : 1;
    nano_port_init(kCutoff, "kCutoff", 0.01f, sampleRate * 0.5f, 1000.0f);
    nano_port_init(kQ, "kQ", 1e-5f, FLT_MAX, 0.70710677f);
    nano_port_init(kGain, "kGain", 0.0f, FLT_MAX, 1.0f);
    update();
}

void NanoSvfFilter::setCutoff(float fc)
{
    nano_port_set(kCutoff, fc);
}

void NanoSvfFilter::setQ(float q)
{
    nano_port_set(kQ, q);
}

void NanoSvfFilter::update()
{
    if (!nano_port_moved(kGain) && !nano_port_moved(kQ) && !nano_port_moved(kCutoff))
        return;
    kGain.update();
    kQ.update();
    kCutoff.update();
    computeCoefficients();
}

void NanoSvfFilter::computeCoefficients()
{
    const float fc = kCutoff.current;
    // Keeps the tangent's argument below a quarter turn: at 44100 Hz the port admits 22050 Hz but
    // w stops at 21609. A NaN fails the comparison and gives 10 Hz.
    const float w = fc >= 10.0f ? fminf(fc, 0.49f * sampleRate) : 10.0f;
    const float g = tanf(3.1415927f * w / sampleRate);
    // A cascade of two low- or high-pass sections peaks at Q with sqrt Q in each.
    const bool split = sections == 2 && (response == lowPass || response == highPass);
    // For a Q of 4 each section gets 2, and 2 x 2 = 4 at the peak.
    const float qs = split ? sqrtf(kQ.current) : kQ.current;
    SvfSection &s = first;
    s.setMatrix(g, 1.0f / fminf(qs, 100.0f));
    switch (response)
    {
        case lowPass:
            s.c1 = 1.0f + s.a11;
            s.c2 = 2.0f * g * s.e;
            s.d = g * g * s.e;
            break;
        case bandPass:
            s.c1 = -2.0f * g * s.e;
            s.c2 = 1.0f + s.a22;
            s.d = g * s.e;
            break;
        case notch:
            s.c1 = 2.0f * g * s.e * s.k;
            s.c2 = -(1.0f + s.a22) * s.k;
            s.d = 1.0f - s.k * g * s.e;
            break;
        case highPass:
            s.c1 = -2.0f * s.e;
            s.c2 = -2.0f * g * s.e - s.k * (1.0f + s.a22);
            s.d = s.e;
            break;
    }
    // The second section takes over the new coefficients but keeps its own state; copying the
    // first one's state as well would make the signal jump at each update.
    const float s1 = second.s1, s2 = second.s2;
    second = first;
    second.s1 = s1;
    second.s2 = s2;
}

void NanoSvfFilter::process(int count)
{
    if (input == nullptr)
        return;
    if (count > frameCapacity)
        count = frameCapacity;
    // Works on copies and writes only the states back. With one section b is never ticked, so the
    // second state returns as it was.
    SvfSection a = first, b = second; // b's coefficients equal a's
    if (sections == 2)
        for (int j = 0; j < count; ++j)
            output[j] = b.tick(a.tick(input[j]));
    else
        for (int j = 0; j < count; ++j)
            output[j] = a.tick(input[j]);
    // A state that is not finite would feed back for good, so one bad value clears both sections.
    if (!nano_states_finite(a.s1, a.s2) || !nano_states_finite(b.s1, b.s2))
        a.s1 = a.s2 = b.s1 = b.s2 = 0.0f;
    first.s1 = a.s1;
    first.s2 = a.s2;
    second.s1 = b.s1;
    second.s2 = b.s2;
}

void NanoSvfFilter::reset()
{
    first.s1 = first.s2 = 0.0f;
    second.s1 = second.s2 = 0.0f;
}
