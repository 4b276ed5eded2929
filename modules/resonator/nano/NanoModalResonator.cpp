/*
 * Runs a bank of two-pole modes that all receive the same force input. Each block pulls the ports,
 * picks ratios and shapes from the shared tables when type or quality changes, turns the
 * excitation position into amplitudes and the other ports into filter coefficients, then runs the
 * recursion in lanes and sums them. The member arrays keep the coefficients last computed, which
 * is where the next block starts its glide. init must come before render, since it points ratios
 * and shapes at a table.
 */
#include "modules/resonator/nano/NanoModalResonator.h"

#include "modules/dsp/fast_exp2.h"

#include <math.h>

namespace
{
// Modes are run in groups of this many lanes so the recursion of a group vectorises.
const int LANES = 8;

// Beyond 2^24 every float is whole, and x^k has long since reached 0, 1 or infinity; the bound
// keeps the conversion defined and the loop short.
const float POW_INT_LIMIT = 16777216.0f;

// port(index) and the wrapper's outer copies go by this order, so a new port needs its entry here
// and a larger kPortCount.
NanoPort NanoModalResonator::*const PORTS[NanoModalResonator::kPortCount] = {
    &NanoModalResonator::kPitch,         &NanoModalResonator::kDecay0,
    &NanoModalResonator::kGamma,         &NanoModalResonator::kImpFreq,
    &NanoModalResonator::kExciX,         &NanoModalResonator::kQuality,
    &NanoModalResonator::kLowCutMode,    &NanoModalResonator::kType,
    &NanoModalResonator::kInharmonicity, &NanoModalResonator::kReset,
};

// The per-mode values that glide across a block, as start values and per-block differences.
struct ModeCoefficients
{
    float A[NANO_MODE_COUNT];
    float a1[NANO_MODE_COUNT];
    float a2[NANO_MODE_COUNT];
    float D[NANO_MODE_COUNT];
    float E[NANO_MODE_COUNT];
    float H[NANO_MODE_COUNT];
};
} // namespace

// Fractions blend linearly between neighbouring whole powers: x = 2, e = 2.5 gives 4 * 1.5 = 6,
// halfway from 4 to 8. Negative exponents return the reciprocal, so e = -2.5 gives 1/6.
float nanoPowInt(float x, float e)
{
    if (isinf(x) || isnan(x))
        return x;
    // A NaN exponent would fail the comparison with the limit below and run the loop to its full
    // length.
    if (isinf(e) || isnan(e))
        return e;
    if (e < 0.0f)
        return 1.0f / nanoPowInt(x, -e);
    const float whole = e < POW_INT_LIMIT ? truncf(e) : POW_INT_LIMIT;
    const int k = (int)whole;
    float power = 1.0f;
    for (int i = 0; i < k; ++i)
        power *= x;
    return power * ((x - 1.0f) * (e - whole) + 1.0f);
}

void NanoModalResonator::init(float newSampleRate)
{
    nanoModeTable(kHarmonicModes); // the first resonator in the process builds the tables
    kPitch.init("kPitch", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    kDecay0.init("kDecay0", 0.05f, 100.0f, kNanoRampImmediate, 1.0f);
    kGamma.init("kGamma", -3.0f, 1.0f, kNanoRampImmediate, -1.0f);
    kImpFreq.init("kImpFreq", -2.0f, 2.0f, kNanoRampImmediate, 0.0f);
    kExciX.init("kExciX", 0.03f, 0.5f, kNanoRampImmediate, 0.29f);
    kQuality.init("kQuality", 4.0f, 71.0f, kNanoRampInteger, 64.0f);
    kLowCutMode.init("kLowCutMode", 0.0f, 20.0f, kNanoRampImmediate, 0.0f);
    kType.init("kType", 0.0f, 5.0f, kNanoRampInteger, 0.0f);
    kInharmonicity.init("kInharmonicity", -1.0f, 3.0f, kNanoRampImmediate, 0.0f);
    kReset.init("kReset", 0.0f, 1.0f, kNanoRampInteger, 0.0f);
    input = nanoSharedContext();
    sampleRate = newSampleRate;
    selectTables(kHarmonicModes);
    for (int k = 0; k < NANO_MODE_COUNT; ++k)
    {
        A[k] = 1.0f;
        a1[k] = a2[k] = D[k] = E[k] = H[k] = 0.0f;
    }
    reset();
}

NanoPort &NanoModalResonator::port(int index)
{
    return this->*PORTS[nanoClampedIndex((float)index, kPortCount)];
}

void NanoModalResonator::clearStates(int count)
{
    for (int k = 0; k < count; ++k)
        w1[k] = w2[k] = 0.0f;
}

// The coefficients stay as they are; clearing started makes the next render restart, so it does
// not glide from them.
void NanoModalResonator::reset()
{
    clearStates(NANO_MODE_COUNT);
    started = false;
}

void NanoModalResonator::selectTables(int kind)
{
    const NanoModeTable &table = nanoModeTable(kind >= 1 && kind <= 5 ? kind : kHarmonicModes);
    positions = table.positions;
    twoDimensional = table.twoDimensional;
    ratios = table.ratios;
    shapes = table.shapes;
    shapeStride = table.shapeStride;
}

// At 73 positions x = 0.29 gives u = 20.88, so entry 20 weighs 0.12 and entry 21 weighs 0.88.
// Two-dimensional shapes blend two such rows by r. The sign of the shape is dropped.
void NanoModalResonator::interpolateTable(float x, float y, float gain, int count, float lowCut)
{
    const float g = (float)(positions - 1);
    const float h = lowCut + 1.0f;
    const float u = x * g;
    const int i = nanoClampedIndex(u, positions - 1); // i + 1 stays inside the row
    const float m = u - (float)i;
    const float uy = y * g;
    const int j = nanoClampedIndex(uy, positions - 1);
    const float r = uy - (float)j;
    if (count > NANO_MODE_COUNT)
        count = NANO_MODE_COUNT;
    for (int k = 0; k < count; ++k)
    {
        const float *shape = shapes + k * shapeStride;
        float v;
        if (twoDimensional)
        {
            const float *row0 = shape + j * positions;
            const float *row1 = row0 + positions;
            v = fabsf((row0[i + 1] * m + row0[i] * (1.0f - m)) * (1.0f - r) +
                      (row1[i + 1] * m + row1[i] * (1.0f - m)) * r) *
                0.5f;
        }
        else
            v = fabsf(shape[i + 1] * m + shape[i] * (1.0f - m)) * 0.5f;
        // With lowCut = 3 a mode of ratio 2 keeps (2 / 4) squared, a quarter of its amplitude.
        if (h > ratios[k])
        {
            const float cut = ratios[k] / h;
            v = v * (cut * cut);
        }
        // Never exactly silent: an exact 0 becomes -1e-5.
        if (fabsf(v) < 1e-5f)
            v = v > 0.0f ? 1e-5f : -1e-5f;
        A[k] = v * gain;
    }
}

void NanoModalResonator::computeCoefficients(int count)
{
    const float pitchFactor = fast_exp2(kPitch.current);
    const float omega0 = fmaxf(1643.807f * pitchFactor / sampleRate, 0.002f); // 2 pi 261.62 Hz
    const float gamma = kGamma.current;
    // For positive gamma the decay curve pivots at ratio 20 instead of 1: at pitch 0, 20 * 0.05 =
    // 1 leaves that mode with decay0 itself.
    const float p = gamma > 0.0f ? pitchFactor * 0.05f : pitchFactor;
    const float B = kInharmonicity.current;
    const float impFreq = kImpFreq.current;
    const float decay0 = kDecay0.current;
    for (int k = 0; k < count; ++k)
    {
        const float r = ratios[k];
        float omega = omega0 * r;
        // The fundamental keeps its frequency. Negative values squeeze the others towards it, B =
        // -1 putting them all on omega0; positive ones stretch mode k by 1 + k B squared.
        if (k != 0 && B < 0.0f)
            omega = omega0 * r / (1.0f - (1.0f - r) * (B * B));
        else if (k != 0 && B > 0.0f)
            omega = omega0 * r * (1.0f + (float)k * (B * B));
        omega = fminf(omega, 0.99f); // radians per sample
        const float c = cosf(omega);
        const float T = nanoPowInt(p * r, gamma) * decay0 * sampleRate; // samples to -60 dB
        // 6.9 is about ln 1000, so an amplitude shrinking by about e^-d per sample is down 60 dB
        // after T samples.
        const float d = 6.9f / T;
        const float s = 1.0f / (1.0f + d);
        float G = s * s / sampleRate;
        if (impFreq < 0.0f)
            G *= powf(r, impFreq);
        else if (impFreq > 0.0f)
            G *= powf(0.05f * r, impFreq);
        // With d above 0, a2 stays below 1 and |a1| below 1 + a2, so the mode dies away. D, E and
        // H fold the feedback into the output taps: the result is the band-pass H (1 - z^-2) / (1
        // + a1 z^-1 + a2 z^-2), which blocks a constant force.
        a1[k] = -2.0f * c * s;
        a2[k] = (1.0f - d) * s;
        D[k] = c * G;
        E[k] = -G;
        H[k] = 0.5f * (1.0f + d) * G;
    }
}

void NanoModalResonator::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    bool shapeChanged = false;
    bool positionChanged = false;
    kPitch.update();
    kDecay0.update();
    kGamma.update();
    kImpFreq.update();
    positionChanged = kExciX.update();
    shapeChanged = kQuality.update();
    // update() stands first so that a position change already found cannot short-circuit it away.
    positionChanged = kLowCutMode.update() || positionChanged;
    shapeChanged = kType.update() || shapeChanged;
    kInharmonicity.update();
    // Looking at kReset on both sides of its update also restarts the block in which it falls
    // back.
    const float resetBefore = kReset.current;
    kReset.update();
    const int M = (int)kQuality.current; // held to 4..71 by the port
    const bool restart = kReset.current >= 0.5f || resetBefore >= 0.5f || !started;
    if (!started)
    {
        started = true;
        previousPitch = kPitch.current;
    }

    const float eOld = fast_exp2(previousPitch);
    const float eNew = fast_exp2(kPitch.current);
    // The force gain follows the pitch geometrically: one octave up over 64 samples gives q =
    // 2^(1/64), about 1.0109 per sample.
    const float q = powf(eNew / eOld, 1.0f / (float)n);

    ModeCoefficients start = {};
    auto keepAsStart = [&]()
    {
        for (int k = 0; k < M; ++k)
        {
            start.A[k] = A[k];
            start.a1[k] = a1[k];
            start.a2[k] = a2[k];
            start.D[k] = D[k];
            start.E[k] = E[k];
            start.H[k] = H[k];
        }
    };
    // Must happen before the members are overwritten below; afterwards the old values are gone.
    if (!restart)
        keepAsStart();

    // The old states belong to other frequencies. Tables come first because amplitudes and
    // coefficients both read ratios from them. States above a lowered M go stale, but raising M
    // counts as a shape change and clears them here.
    if (shapeChanged)
    {
        selectTables((int)kType.current);
        clearStates(M);
    }
    if (shapeChanged || positionChanged)
        interpolateTable(kExciX.current, 0.9f * kExciX.current, 3000.0f, M, kLowCutMode.current);
    computeCoefficients(M);
    if (restart)
    {
        clearStates(M);
        keepAsStart(); // no interpolation in this block
    }

    float excitation[kNanoMaxFrames];
    float fraction[kNanoMaxFrames];   // (j + 1) / n: how far sample j has moved to the new values
    float sum[kNanoMaxFrames][LANES]; // per lane, added up once at the end
    float force = eOld;
    for (int j = 0; j < n; ++j)
    {
        excitation[j] = input[j] * force + 1e-22f; // keeps the recursion out of denormals
        force *= q;
        fraction[j] = (float)(j + 1) / (float)n;
        for (int l = 0; l < LANES; ++l)
            sum[j][l] = 0.0f;
    }

    for (int k0 = 0; k0 < M; k0 += LANES)
    {
        // M = 71 makes nine groups, the last with 7 lanes; the spare lane runs on zero
        // coefficients and adds nothing to the sum.
        const int lanes = M - k0 < LANES ? M - k0 : LANES;
        float sA[LANES] = {}, sa1[LANES] = {}, sa2[LANES] = {}, sD[LANES] = {}, sE[LANES] = {},
              sH[LANES] = {};
        float dA[LANES] = {}, da1[LANES] = {}, da2[LANES] = {}, dD[LANES] = {}, dE[LANES] = {},
              dH[LANES] = {};
        float s1[LANES] = {}, s2[LANES] = {};
        for (int l = 0; l < lanes; ++l)
        {
            const int k = k0 + l;
            sA[l] = start.A[k];
            sa1[l] = start.a1[k];
            sa2[l] = start.a2[k];
            sD[l] = start.D[k];
            sE[l] = start.E[k];
            sH[l] = start.H[k];
            dA[l] = A[k] - sA[l];
            da1[l] = a1[k] - sa1[l];
            da2[l] = a2[k] - sa2[l];
            dD[l] = D[k] - sD[l];
            dE[l] = E[k] - sE[l];
            dH[l] = H[k] - sH[l];
            s1[l] = w1[k];
            s2[l] = w2[k];
        }
        for (int j = 0; j < n; ++j)
        {
            const float t = fraction[j];
            const float e = excitation[j];
            float *out = sum[j];
            for (int l = 0; l < LANES; ++l)
            {
                const float x = (sA[l] + t * dA[l]) * e;
                // The output is formed before the states shift, since D and E apply to the two
                // previous values.
                out[l] += (sH[l] + t * dH[l]) * x + (sD[l] + t * dD[l]) * s1[l] +
                          (sE[l] + t * dE[l]) * s2[l];
                const float w0 = x - (sa1[l] + t * da1[l]) * s1[l] - (sa2[l] + t * da2[l]) * s2[l];
                s2[l] = s1[l];
                s1[l] = w0;
            }
        }
        for (int l = 0; l < lanes; ++l)
        {
            w1[k0 + l] = s1[l];
            w2[k0 + l] = s2[l];
        }
    }

    for (int j = 0; j < n; ++j)
    {
        const float *s = sum[j];
        output[j] = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    }
    previousPitch = kPitch.current;
}
