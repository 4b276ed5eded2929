/*
 * Holds the fixed choice tables of the LFOs and turns a choice index into a label, waveform kind,
 * cycle length or phase increment. Labels and values sit in separate arrays joined only by index,
 * so an entry must be added or moved in both.
 */
#include "modules/voice/lfo_choices.h"

#include "modules/voice/LfoWaveform.h"

#include <math.h>

namespace
{
const char *const waveformLabels[LFO_WAVEFORM_CHOICE_COUNT + 1] = {
    "Sine",      "Square",          "Triangle",    "Ramp Up",
    "Ramp Down", "Sample and Hold", "Random Ramp", nullptr};

const int waveformKinds[LFO_WAVEFORM_CHOICE_COUNT] = {
    LfoWaveform::sine,     LfoWaveform::square,     LfoWaveform::triangle,  LfoWaveform::rampUp,
    LfoWaveform::rampDown, LfoWaveform::heldRandom, LfoWaveform::randomRamp};

const char *const labels[LFO_SYNC_LENGTH_COUNT + 1] = {
    "8",   "6",    "4",   "3",   "2",    "1.5",  "1",    "3/4",  "1/2",  "3/8",  "1/3",  "5/16",
    "1/4", "3/16", "1/6", "1/8", "1/12", "1/16", "1/24", "1/32", "1/48", "1/64", nullptr};

// Same order as the labels above: index 13 is "3/16" here and there, 0.1875.
const float lengths[LFO_SYNC_LENGTH_COUNT] = {
    8.0f,         6.0f,    4.0f,         3.0f,     2.0f,         1.5f,     1.0f,        0.75f,
    0.5f,         0.375f,  0.33333334f,  0.3125f,  0.25f,        0.1875f,  0.16666667f, 0.125f,
    0.083333336f, 0.0625f, 0.041666668f, 0.03125f, 0.020833334f, 0.015625f};
} // namespace

const char *const *lfo_waveform_labels(void)
{
    return waveformLabels;
}

int lfo_waveform_kind(int choice)
{
    return choice >= 0 && choice < LFO_WAVEFORM_CHOICE_COUNT ? waveformKinds[choice]
                                                             : (int)LfoWaveform::sine;
}

const char *const *lfo_sync_length_labels(void)
{
    return labels;
}

float lfo_sync_length(int index)
{
    if (index < 0)
        index = 0;
    else if (index >= LFO_SYNC_LENGTH_COUNT)
        index = LFO_SYNC_LENGTH_COUNT - 1;
    return lengths[index];
}

float lfo_synced_increment(float tempo, int sampleRate, int index)
{
    // A host may report no tempo (0, negative or not a number): the LFO then stands still.
    if (!(tempo > 0.0f) || !isfinite(tempo) || sampleRate <= 0)
        return 0.0f;
    // 240 is 60 seconds times 4 beats to a whole note. At 120 beats per minute and 48000 Hz, "1/4"
    // gives 120 / 2880000, one cycle in 24000 samples or half a second.
    const float increment = tempo / ((float)sampleRate * 240.0f * lfo_sync_length(index));
    return isfinite(increment) ? increment : 0.0f;
}
