/*
 * Applies pre-gain and bias to one channel, runs it through a waveshaper, then a DC blocker and
 * post-gain, and draws the chosen curve as text. setup allocates a table with a row per shape and
 * a column per oversampling choice, plus a last column used for plotting, so process and
 * buildCurveText only pick entries and allocate no shapers. release deletes the table.
 */
#include "modules/effects/DistWaveshaperModule.h"

#include "modular/module_parameters.h"
#include "modules/dsp/AsymWaveshapers.h"
#include "modules/dsp/fast_exp2.h"
#include "platform/text_scan.h"

#include <string.h>

namespace
{
enum
{
    SHAPE_PARAM = 1,
    OVERSAMPLING_PARAM = 2,
    PRE_GAIN_PARAM = 3,
    POST_GAIN_PARAM = 4,
    BIAS_PARAM = 5,
    CURVE_TEXT_PARAM = 6,
    ON_OFF_PARAM = 65535
};

// Sizes the stack buffer in process and so the longest piece given to a shaper at once.
const int maxFrames = 512;

// A choice as a table index. A negative MIDI value reaches an enumeration unclamped; it plays as
// the first choice, as a reload of its state text would.
int choice_of(const EnumParameter &p, int count)
{
    const int v = p.getMidiValue();
    return v < 0 ? 0 : (v >= count ? count - 1 : v);
}

// Appends a number as the stream writes it: six significant digits, no trailing zeros.
size_t append_number(char *text, size_t at, size_t size, float v)
{
    // A full buffer leaves the position unchanged, so calls can be chained without a check after
    // each.
    if (at >= size)
        return at;
    const int written = text_print_general(text + at, size - at, (double)v);
    return written > 0 ? at + (size_t)written : at;
}

size_t append_text(char *text, size_t at, size_t size, const char *piece)
{
    const size_t length = strlen(piece);
    // Appends the whole piece or nothing, and keeps room for the terminator: at position 7 of 10,
    // a piece of three characters is left out.
    if (at + length >= size)
        return at;
    memcpy(text + at, piece, length + 1);
    return at + length;
}
} // namespace

// Columns 0 to 3 must follow the order of the oversampling choices in setup. Column 4 is a second
// 1x instance for the curve drawing, so plotting leaves the state of the audio instances alone.
template <template <typename, int> class Shaper, typename... Settings>
static void fill_row(Waveshaper *row[DistWaveshaperModule::columnCount], Settings... settings)
{
    row[0] = new Shaper<Oversampler1x, 1>(settings...);
    row[1] = new Shaper<Oversampler4x, 4>(settings...);
    row[2] = new Shaper<BetterOversampler4x, 4>(settings...);
    row[3] = new Shaper<MalvaneOversampler4x, 4>(settings...);
    row[4] = new Shaper<Oversampler1x, 1>(settings...);
}

void DistWaveshaperModule::addAsym1Shapers(int row, float lowThreshold, float lowLimit,
                                           float highThreshold, float highLimit)
{
    // Callers give each side's threshold with its limit, but the shaper takes both thresholds
    // first and then both limits; the order changes here.
    fill_row<Asym1Waveshaper>(shapers[row], lowThreshold, highThreshold, lowLimit, highLimit);
}

void DistWaveshaperModule::addAsym2Shapers(int row, float lowThreshold, float lowLimit,
                                           int lowExponent, float highThreshold, float highLimit,
                                           int highExponent)
{
    fill_row<Asym2Waveshaper>(shapers[row], lowThreshold, highThreshold, lowLimit, highLimit,
                              (int32_t)lowExponent, (int32_t)highExponent);
}

void DistWaveshaperModule::addAsym3Shapers(int row, int lowExponent, int highExponent)
{
    fill_row<Asym3Waveshaper>(shapers[row], (int32_t)lowExponent, (int32_t)highExponent);
}

void DistWaveshaperModule::setup(std::istream &)
{
    const float fs = (float)sampleRate;
    // Dividing by the rate keeps the filter's corner at about the same frequency at each rate; at
    // 44100 Hz w is about 0.001425.
    const float w = 62.8318558f / fs;
    dcBlocker.init(fs, 30);
    dcBlocker.setFirstOrderTargets(1.0f, -1.0f, 1.0f + w, w - 1.0f);
    dcBlocker.snapToTargets();

    // Each column gets its own object, although the class is the same, because release deletes
    // each entry separately.
    for (int column = 0; column < columnCount; ++column)
        shapers[0][column] = new IdentityWaveshaper();
    // Row numbers must match the order of the shape names below, since process uses the choice as
    // the row: row 4 is "Metal". The table is filled before the parameters are added, because a
    // shape or bias change reported during registration reads it.
    addAsym1Shapers(1, -0.5f, -1.0f, 0.35f, 0.97f);
    addAsym1Shapers(2, -0.4f, -0.85f, 0.8f, 1.0f);
    addAsym2Shapers(3, -0.8f, -1.03f, 1, 0.8f, 0.96f, 5);
    addAsym1Shapers(4, -0.15f, -1.0f, 0.15f, 1.0f);
    addAsym2Shapers(5, -0.9f, -1.0f, 1, 0.55f, 1.0f, 5);
    addAsym1Shapers(6, -0.01f, -0.2f, 0.4f, 1.0f);
    addAsym3Shapers(7, 7, 1);

    // 10 ms, or 441 samples at 44100 Hz.
    const int gainRamp = sampleRate / 100;
    onOff.init(ON_OFF_PARAM, 1, "on_off", "Off", "On");
    shape.init(SHAPE_PARAM, 0, "shape", "Nothing", "American", "British", "Solid State", "Metal",
               "QEL Custom", "Destroyer", "Malvane Tube");
    oversampling.init(OVERSAMPLING_PARAM, 0, "oversampling", "1x", "4x", "4x new", "4x Malvane");
    preGain.init(PRE_GAIN_PARAM, 0.5f, 4096.0f, 1.0f, gainRamp, "pre_gain", 11);
    postGain.init(POST_GAIN_PARAM, 0.01f, 10.0f, 1.0f, gainRamp, "post_gain", 11);
    bias.init(BIAS_PARAM, -0.1f, 0.1f, 0.0f, "bias", 22);
    curveText.init(CURVE_TEXT_PARAM, curveTextSize, nullptr, nullptr);
    addParameter(&onOff, 0);
    addParameter(&shape, 0);
    addParameter(&oversampling, 0);
    addParameter(&preGain, 0);
    addParameter(&postGain, 0);
    addParameter(&bias, 0);
    // The text is derived from shape and bias, so it is kept out of saved state and cannot be set
    // from outside.
    addParameter(&curveText, PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE);
}

void DistWaveshaperModule::release()
{
    for (auto &row : shapers)
        for (Waveshaper *&shaper : row)
        {
            delete shaper;
            // Cleared so that a second release deletes nothing and buildCurveText and
            // resetSmoothing skip the entry.
            shaper = nullptr;
        }
}

void DistWaveshaperModule::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr || numFrames <= 0)
        return;
    if (onOff.getMidiValue() == 0)
    {
        // In place there is nothing to copy; otherwise memmove also copes with overlapping
        // buffers. The gain ramps do not advance while the module is off.
        if (out != in)
            memmove(out, in, (size_t)numFrames * sizeof(float));
        return;
    }
    // Read once per call, so a bias change takes effect as a step at the start of a call, not as a
    // ramp.
    const float b = bias.getValue();
    // The count columnCount - 1 holds the column to 0 to 3, so audio never runs through the
    // plotting instance.
    Waveshaper *shaper =
        shapers[choice_of(shape, shapeCount)][choice_of(oversampling, columnCount - 1)];
    // The work buffer holds one engine sub-block; a longer call is taken in such pieces.
    for (int start = 0; start < numFrames; start += maxFrames)
    {
        // A call of 1200 frames is taken as 512, 512 and 176.
        const int n = numFrames - start < maxFrames ? numFrames - start : maxFrames;
        float work[maxFrames];
        for (int i = 0; i < n; ++i)
        {
            // The modulator counts in octaves of gain: a gain of 2 with a modulator at 1 gives
            // about 4. Both ramps step once per sample, so they continue smoothly across pieces.
            const float g = preGain.value.current * fast_exp2(preGain.autoModulator.ramp.current);
            work[i] = in[start + i] * g + b;
            preGain.step();
            preGain.autoModulator.ramp.step();
        }
        float *o = out + start;
        // The piece has been read from `in` completely before `out` is written, so both may be the
        // same buffer.
        shaper->process(work, o, (uint32_t)n);
        for (int i = 0; i < n; ++i)
        {
            // The blocker comes after the shaper, where bias and uneven curves leave an offset,
            // and before the post-gain, which then scales the signal without it.
            const float y = dcBlocker.tickFirstOrder(o[i]);
            o[i] = y * postGain.value.current * fast_exp2(postGain.autoModulator.ramp.current);
            postGain.step();
            postGain.autoModulator.ramp.step();
        }
    }
}

void DistWaveshaperModule::parameterChanged(int id, intptr_t)
{
    // Oversampling is left out because the drawing uses the last column whatever the choice.
    if (id == SHAPE_PARAM || id == BIAS_PARAM)
        buildCurveText();
}

// Writes into the characters reserved at setup: this runs on the audio thread for messages.
void DistWaveshaperModule::buildCurveText()
{
    Waveshaper *plot = shapers[choice_of(shape, shapeCount)][columnCount - 1];
    if (plot == nullptr)
        return;
    const float b = bias.getValue();
    uint32_t biasBits;
    // Comparing bits makes the test exact, and even a NaN bias equals itself, so it does not cause
    // a redraw each time.
    memcpy(&biasBits, &b, sizeof biasBits);
    if (plot == plotted && biasBits == plottedBias)
        return; // presets and registration repeat the shape and bias many times
    plotted = plot;
    plottedBias = biasBits;
    float xs[101], ys[101];
    // Points run from -4 at k = 0 through 0 at k = 50 to 3.92 at k = 99; the last is set to 4
    // directly.
    for (int k = 0; k < 100; ++k)
        xs[k] = (float)(k - 50) * 0.08f;
    xs[100] = 4.0f;
    plot->process(xs, ys, 101);
    // Shapes the bias itself, in place, to find the output for a silent input.
    float yb = b;
    plot->process(&yb, &yb, 1);

    char *text = curveChars;
    const size_t size = sizeof curveChars;
    // Two lines come first: a horizontal one at yb and a vertical one at the bias. They cross on
    // the curve at the point where silence sits.
    size_t at = append_text(text, 0, size, "a -4 2 4 -2 m -4 ");
    at = append_number(text, at, size, yb);
    at = append_text(text, at, size, " l 4 ");
    at = append_number(text, at, size, yb);
    at = append_text(text, at, size, " m ");
    at = append_number(text, at, size, b);
    at = append_text(text, at, size, " 2 l ");
    at = append_number(text, at, size, b);
    at = append_text(text, at, size, " -2 ");
    for (int k = 0; k <= 100; ++k)
    {
        // The first point moves the pen and the other 100 draw lines to it, so the curve is one
        // connected path.
        at = append_text(text, at, size, k == 0 ? "m " : "l ");
        at = append_number(text, at, size, xs[k]);
        at = append_text(text, at, size, " ");
        at = append_number(text, at, size, ys[k]);
        at = append_text(text, at, size, " ");
    }
    at = append_text(text, at, size, " e");
    curveText.setStringData(text, at);
    notifyParameter(&curveText);
}

void DistWaveshaperModule::resetSmoothing()
{
    preGain.snapToTarget();
    postGain.snapToTarget();
    dcBlocker.snapToTargets();
    // The plotting column is reset as well; the null test covers a table that release has emptied.
    for (auto &row : shapers)
        for (Waveshaper *shaper : row)
            if (shaper != nullptr)
                shaper->reset();
}
