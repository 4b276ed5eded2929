// The oversamplers of the waveshapers: factor 1 (no filters) and three factor-4 polyphase designs
// (4 phases of 7 interpolation taps, a decimator of 27 or 28 taps evaluated once per input
// sample). The tap tables are used as written; their sums are not normalised.
#pragma once

#include <string.h>

class Oversampler1x
{
public:
    static constexpr int factor = 1;

    template <typename Curve>
    float shape(float x, float *work, const Curve &curve)
    {
        // The buffer keeps the unshaped input here, whereas the factor-4 version leaves shaped
        // samples in it.
        work[0] = x;
        return curve(x);
    }
    // Nothing to clear, since no sample outlives a call.
    void reset() {}
};

// Taps: inputScale, interpolation[4][7] (rows are phases, columns X0 to X6), decimationLength
// and decimation[] by age of the shaped sample.
template <typename Taps>
class PolyphaseOversampler4x
{
public:
    static constexpr int factor = 4;
    // The four newest decimator taps read the work buffer directly, so only the older ones need
    // storage: 27 taps keep 23 samples, 28 taps keep 24.
    static constexpr int historyLength = Taps::decimationLength - 4;

    // One input becomes four interpolated points, each is shaped, and the decimator folds them
    // with earlier shaped points into one output. `work` must hold at least 4 floats; its old
    // content is not read. Both histories carry over between calls, so one object serves one
    // continuous signal.
    template <typename Curve>
    float shape(float x, float *work, const Curve &curve)
    {
        // Scaling comes before the sample enters the history, so all seven taps see inputs of the
        // same scale.
        const float X0 = Taps::inputScale * x;
        for (int k = 0; k < 4; ++k)
        {
            // The points run forward in time: in Oversampler4xTaps row 0 weighs X3 and X4 most and
            // row 3 weighs X2 and X3, so work[0] is the earliest point and work[3] the latest.
            const float *taps = Taps::interpolation[k];
            float w = taps[0] * X0;
            for (int j = 1; j < 7; ++j)
                w += taps[j] * inputHistory[j - 1];
            work[k] = w;
        }
        // The shift waits until all four rows have read the history as X1 to X6. Five values move
        // up and the oldest drops out; the ranges overlap, hence memmove.
        memmove(inputHistory + 1, inputHistory, 5 * sizeof(float));
        inputHistory[0] = X0;
        for (int k = 0; k < 4; ++k)
            work[k] = curve(work[k]);
        const float *d = Taps::decimation;
        // The decimator's taps go by age, so the work samples are read backwards. Age 4 is
        // decimationHistory[0], which was work[3] of the previous call.
        float y = d[0] * work[3] + d[1] * work[2] + d[2] * work[1] + d[3] * work[0];
        for (int a = 4; a < Taps::decimationLength; ++a)
            y += d[a] * decimationHistory[a - 4];
        // Only after the sum may the history move. With 23 stored samples, 19 move up by four
        // places and the four oldest drop out.
        memmove(decimationHistory + 4, decimationHistory, (historyLength - 4) * sizeof(float));
        decimationHistory[0] = work[3];
        decimationHistory[1] = work[2];
        decimationHistory[2] = work[1];
        decimationHistory[3] = work[0];
        return y;
    }

    void reset()
    {
        memset(inputHistory, 0, sizeof inputHistory);
        memset(decimationHistory, 0, sizeof decimationHistory);
    }

private:
    float inputHistory[6] = {};                  // scaled inputs, newest first
    float decimationHistory[historyLength] = {}; // shaped work samples, newest first
};

struct Oversampler4xTaps
{
    // Each row below adds up to nearly 1 already, so the input needs no scaling.
    static constexpr float inputScale = 1.0f;
    static constexpr float interpolation[4][7] = {
        {-0.004010866f, -0.042522267f, 0.15379684f, 0.54106575f, 0.37445736f, 0.0019984676f,
         -0.025020847f},
        {-0.012618884f, -0.032103248f, 0.261976f, 0.56519103f, 0.261976f, -0.032103248f,
         -0.012618884f},
        {-0.025020847f, 0.0019984676f, 0.37445736f, 0.54106575f, 0.15379684f, -0.042522267f,
         -0.004010866f},
        {-0.037286684f, 0.06438561f, 0.4732874f, 0.4732874f, 0.06438561f, -0.037286684f, 0.0f}};
    static constexpr int decimationLength = 27;
    // The table mirrors around index 13, which delays the shaped signal by 13 work samples, or
    // 3.25 input samples.
    static constexpr float decimation[27] = {
        -0.0010027165f, -0.003154721f, -0.006255212f, -0.009321671f, -0.010630567f, -0.008025812f,
        0.0004996169f,  0.016096402f,  0.03844921f,   0.065494f,     0.09361434f,   0.11832185f,
        0.13526644f,    0.14129776f,   0.13526644f,   0.11832185f,   0.09361434f,   0.065494f,
        0.03844921f,    0.016096402f,  0.0004996169f, -0.008025812f, -0.010630567f, -0.009321671f,
        -0.006255212f,  -0.003154721f, -0.0010027165f};
};

struct BetterOversampler4xTaps
{
    // The rows add up to about a quarter, and this factor restores the level: row 1 sums to about
    // 0.259, so a steady input of 1 gives about 1.035 there.
    static constexpr float inputScale = 4.0f;
    static constexpr float interpolation[4][7] = {
        {0.022451289f, -0.020042619f, 0.0f, 0.18038358f, 0.09728892f, -0.041695252f, 0.016398506f},
        {0.02432223f, -0.036483344f, 0.045095894f, 0.19282271f, 0.045095894f, -0.036483344f,
         0.02432223f},
        {0.016398506f, -0.041695252f, 0.09728892f, 0.18038358f, 0.0f, -0.020042619f, 0.022451289f},
        {0.0f, -0.030063929f, 0.14593337f, 0.14593337f, -0.030063929f, 0.0f, 0.0f}};
    static constexpr int decimationLength = 27;
    // Unlike the other two decimators this one is not symmetric, so the newest-first order
    // matters: reversing it would change the filter.
    static constexpr float decimation[27] = {
        0.0035351762f, -0.00422739f,   -0.0138565535f, -0.022878526f, -0.028094685f, -0.026290303f,
        -0.01509192f,  0.0062506525f,  0.03638857f,    0.07187313f,   0.107680306f,  0.13816878f,
        0.15825413f,   0.16512008f,    0.15767172f,    0.13664587f,   0.10570168f,   0.07001997f,
        0.03517702f,   0.005994635f,   -0.0143549675f, -0.024792382f, -0.026255345f, -0.02117634f,
        -0.012694222f, -0.0038297742f, 0.015060694f};
};

struct MalvaneOversampler4xTaps
{
    static constexpr float inputScale = 4.0f;
    // Row 3 is row 0 reversed and row 2 is row 1 reversed, so the four points lie evenly around X3
    // and none falls on it.
    static constexpr float interpolation[4][7] = {
        {0.004714534f, -0.0135719655f, 0.0014763008f, 0.1568034f, 0.12059261f, -0.018566795f,
         -0.004433121f},
        {0.0049719024f, -0.022112673f, 0.034639936f, 0.17731541f, 0.076841936f, -0.025380898f,
         0.002126985f},
        {0.002126985f, -0.025380898f, 0.076841936f, 0.17731541f, 0.034639936f, -0.022112673f,
         0.0049719024f},
        {-0.004433121f, -0.018566795f, 0.12059261f, 0.1568034f, 0.0014763008f, -0.0135719655f,
         0.004714534f}};
    // With an even count the mirror point lies between indices 13 and 14, a delay of 13.5 work
    // samples.
    static constexpr int decimationLength = 28;
    static constexpr float decimation[28] = {
        0.017751541f,  0.009610795f, 0.0059792236f, -0.0025829927f, -0.014477533f,
        -0.025783444f, -0.03102163f, -0.024771456f, -0.0036704033f, 0.031916603f,
        0.07725215f,   0.123992056f, 0.16225173f,   0.18336505f,    0.18336505f,
        0.16225173f,   0.123992056f, 0.07725215f,   0.031916603f,   -0.0036704033f,
        -0.024771456f, -0.03102163f, -0.025783444f, -0.014477533f,  -0.0025829927f,
        0.0059792236f, 0.009610795f, 0.017751541f};
};

class Oversampler4x : public PolyphaseOversampler4x<Oversampler4xTaps>
{
};

class BetterOversampler4x : public PolyphaseOversampler4x<BetterOversampler4xTaps>
{
};

class MalvaneOversampler4x : public PolyphaseOversampler4x<MalvaneOversampler4xTaps>
{
};
