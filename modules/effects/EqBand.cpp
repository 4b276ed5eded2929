/*
 * Filters a mono signal through one to four sections whose coefficients follow the type and order.
 * A change to any parameter but on_off goes through design(), which recomputes the gain, the
 * frequency text and the targets, then either lets the sections glide or snaps them. process()
 * works out again from type and order how many sections to run and whether the first is
 * first-order, so its choices must stay in step with designShelfOrPeak() and designPass().
 */
#include "modules/effects/EqBand.h"

#include "modular/module_parameters.h"
#include "modules/effects/cookbook_shelves.h"
#include "modules/effects/effect_bypass.h"
#include "modules/effects/enum_choice.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>

namespace
{
const float twoPi = 6.2831855f;
const float minimumPassAngle = 0.0018849557f; // 0.0003 of the rate
const float maximumPassAngle = 2.8274333f;    // 0.45 of the rate
// The one-pole low-pass y = p x + (1 - p) y1 diverges for p of 2 or more (7 kHz at rates below
// 22 kHz); it is held at 0.98 of that.
const float maximumOnePole = 1.96f;

float held(float angle, float limit)
{
    return angle < limit ? angle : limit;
}

float pass_angle(float angle)
{
    // At 48 kHz this holds 14.4 Hz to 21.6 kHz, so a band-pass set to 10 Hz sits at 14.4 Hz.
    return angle < minimumPassAngle ? minimumPassAngle : held(angle, maximumPassAngle);
}

// The Q of each second-order pass section for the order's cascade.
float section_q(float q, int type, int order)
{
    // The order here is the list index, 0 to 5, not the number in its label. The roots keep the
    // product of the section Qs at q: index 5 runs four sections, so a q of 16 gives 2 for each.
    switch (order)
    {
        case 2: // "ordre 3": a low- or high-pass pairs a one-pole with a section of higher Q
            return type == EqBand::bandpass ? sqrtf(q) : powf(q, 1.189207f);
        case 3:
            return sqrtf(q);
        case 4:
            return powf(q, 0.33333334f);
        case 5:
            return sqrtf(sqrtf(q));
        default:
            return q;
    }
}

void set_bandpass(RampedBiquad &section, float frequency, float q)
{
    const float w = pass_angle(twoPi * frequency / section.sampleRate);
    const float s = sinf(w), c = cosf(w);
    // The centre gain is (s / 2) / alpha, which is the section's Q, so a cascade's centre gain is
    // the product of its Qs.
    const float alpha = s / (2.0f * (q < 100.0f ? q : 100.0f));
    section.setTargets(s / 2.0f, 0.0f, -s / 2.0f, 1.0f + alpha, -2.0f * c, 1.0f - alpha);
}
} // namespace

void EqBand::setup(std::istream &)
{
    for (RampedBiquad &section : sections)
        section.init((float)sampleRate, sampleRate / 40); // 25 ms
    onOff.init(onOffId, 1, "on_off", "Off", "On");
    dbGain.init(dbGainId, -18.0f, 18.0f, 0.0f, "dbgain", 22);
    frequencyCoarse.init(frequencyCoarseId, 10.0f, 18000.0f, 1000.0f, "freq_coarse", 3);
    frequencyFine.init(frequencyFineId, 0.97f, 1.03f, 1.0f, "freq_fine", 22);
    q.init(qId, 0.025f, 19.0f, 0.707f, "q", 22);
    // The labels must keep BandType's order, since the choice's index is compared with that enum.
    type.init(typeId, peak, "type", "Low Shelf", "Peak", "High Shelf", "Lowpass", "Bandpass",
              "Highpass");
    order.init(orderId, 1, "order", "ordre 1", "ordre 2", "ordre 3", "ordre 4", "ordre 6",
               "ordre 8");
    frequencyText.init(frequencyTextId, 256, "10 Hz", "");
    for (Parameter *p :
         {(Parameter *)&onOff, (Parameter *)&dbGain, (Parameter *)&frequencyCoarse,
          (Parameter *)&frequencyFine, (Parameter *)&q, (Parameter *)&type, (Parameter *)&order})
        addParameter(p, 0);
    addParameter(&frequencyText,
                 PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE | PARAM_REPORT_TEXT);
}

void EqBand::parameterChanged(int id, intptr_t how)
{
    if (id != onOffId)
        design(id, how);
}

void EqBand::design(int id, intptr_t how)
{
    const float frequency = frequencyCoarse.getValue() * frequencyFine.getValue();
    // g and a come first because the shelf and peak designs read them: +6 dB gives g near 1.995
    // and a near 1.413.
    g = parameter_math::toFloat(pow(10.0, (double)dbGain.getValue() * 0.05));
    a = sqrtf(g);
    writeFrequencyText(frequency);
    const int t = enum_choice(type), o = enum_choice(order);
    int touched = 1;
    if (t <= highShelf)
        designShelfOrPeak(t, o, frequency, q.getValue());
    else
    {
        designPass(t, o, frequency, section_q(q.getValue(), t, o));
        touched = 4;
    }
    // A new type or order can change which kind of section runs, so the old filter's coefficients
    // are no useful start for a glide.
    if (id == typeId || id == orderId || how != PARAMETER_SET_BY_MESSAGE)
        for (int k = 0; k < touched; ++k)
            sections[k].snapToTargets();
}

void EqBand::designShelfOrPeak(int t, int o, float frequency, float bandQ)
{
    RampedBiquad &s1 = sections[0];
    // Unclamped but below half the rate, which the top settings reach at rates below 37 kHz.
    const float w = held_below_half_rate(twoPi * frequency / s1.sampleRate);
    // Only the "ordre 1" shelves are first-order, and they ignore Q; the other orders share one
    // second-order design.
    if (o == 0 && t == lowShelf)
        set_first_order_low_shelf(s1, tanf(w / 2.0f), a);
    else if (o == 0 && t == highShelf)
        set_first_order_high_shelf(s1, tanf(w / 2.0f), g, a);
    else
    {
        // For the peak, alpha * a over alpha / a leaves a squared, so the centre gain is g.
        const float c = cosf(w);
        const float alpha = sinf(w) / (2.0f * bandQ);
        if (t == lowShelf)
            set_cookbook_low_shelf(s1, a, c, 2.0f * sqrtf(a) * alpha);
        else if (t == highShelf)
            set_cookbook_high_shelf(s1, a, c, 2.0f * sqrtf(a) * alpha);
        else
            s1.setTargets(1.0f + alpha * a, -2.0f * c, 1.0f - alpha * a, 1.0f + alpha / a,
                          -2.0f * c, 1.0f - alpha / a);
    }
}

void EqBand::designPass(int t, int o, float frequency, float sectionQ)
{
    const bool odd = o == 0 || o == 2;
    RampedBiquad &s1 = sections[0];
    const float fs = s1.sampleRate;
    if (t == bandpass)
        set_bandpass(s1, frequency, sectionQ);
    else if (!odd)
    {
        if (t == lowpass)
            s1.setLowpass(frequency, sectionQ, false);
        else
            s1.setHighpass(frequency, sectionQ, false);
    }
    else if (t == lowpass)
    {
        // Settings above 7 kHz stay at 7 kHz here: at 48 kHz p ends near 0.916.
        const float p =
            held(twoPi * (frequency < 7000.0f ? frequency : 7000.0f) / fs, maximumOnePole);
        s1.setFirstOrderTargets(p, 0.0f, 1.0f, p - 1.0f);
    }
    else
    {
        // The pole, (1 - w/2) / (1 + w/2), stays inside the unit circle for any positive w, so
        // this needs no upper limit.
        const float w = twoPi * frequency / fs; // s / (s + w) by the bilinear transform, unwarped
        s1.setFirstOrderTargets(1.0f, -1.0f, 1.0f + w / 2.0f, w / 2.0f - 1.0f);
    }
    // The later sections get targets whatever the order, which is why design() counts four as
    // touched.
    for (int k = 1; k < 4; ++k)
    {
        if (t == bandpass)
            set_bandpass(sections[k], frequency, sectionQ);
        else if (t == lowpass)
            sections[k].setLowpass(frequency, sectionQ, false);
        else
            sections[k].setHighpass(frequency, sectionQ, false);
    }
}

// Into the bytes reserved at setup: a message designs on the audio thread.
void EqBand::writeFrequencyText(float frequency)
{
    char text[32];
    text_printf(text, sizeof text, "%d Hz", (int)frequency);
    frequencyText.setCString(text);
    notifyParameter(&frequencyText);
}

void EqBand::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    // On false no section is ticked, so ramps and filter history stay where they were.
    if (!mono_block_filters(in, out, numFrames, enum_choice(onOff) != 0))
        return;
    const int t = enum_choice(type), o = enum_choice(order);
    // "ordre 1" runs a first-order section but for the peak and the band-pass; "ordre 3" of a
    // low- or high-pass puts one before a second-order section; higher orders cascade.
    bool firstOrder = false;
    int count = 1;
    if (o == 0)
        firstOrder = t != peak && t != bandpass;
    else if (t > highShelf && o >= 2)
    {
        // Indexes 2 to 5 give 2, 2, 3 and 4 sections, so the band-pass runs "ordre 3" just as
        // "ordre 4".
        count = o == 2 ? 2 : o - 1;
        firstOrder = o == 2 && t != bandpass;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        float x = firstOrder ? sections[0].tickFirstOrder(in[i]) : sections[0].tick(in[i]);
        for (int k = 1; k < count; ++k)
            x = sections[k].tick(x);
        out[i] = x;
    }
}
