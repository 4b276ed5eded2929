/*
 * Copies one of N stereo pairs to the outputs, or writes silence. Both readPortCounts() and
 * setup() read N from the creation text, the first to size the ports, the second to refuse a bad
 * count; process() gets it back from the number of inputs.
 */
#include "modules/effects/StereoMultiSelector.h"

#include "modular/module.h"

#include <string.h>

namespace
{
bool validPairs(int n)
{
    return n >= 1 && n <= StereoMultiSelector::maxPairs;
}
} // namespace

void StereoMultiSelector::readPortCounts(std::istream &args, unsigned &inputs, unsigned &outputs)
{
    // Text that is no number leaves 0, which validPairs() turns down like any other count out of
    // range.
    int n = 0;
    args >> n;
    inputs = validPairs(n) ? (unsigned)(2 * n) : 0u;
    outputs = 2;
}

void StereoMultiSelector::setup(std::istream &args)
{
    int n = 0;
    args >> n; // the count lives on as the port count
    if (!validPairs(n))
    {
        refuseSetup("the number of stereo sources is not 1 to 64");
        return;
    }
    choice.init(choiceId, "choice", 0.0f);
    addParameter(&choice, 0);
}

void StereoMultiSelector::process(int numFrames)
{
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (left == nullptr || right == nullptr || numFrames <= 0)
        return;
    const int pairs = owner->num_inputs / 2;
    const float c = choice.value;
    const float *inLeft = nullptr, *inRight = nullptr;
    // The test precedes the cast because converting a float outside the range of int is undefined.
    // A NaN fails both comparisons and gives silence.
    if (c > -1.0f && c < (float)pairs) // truncated towards zero, -0.5 chooses pair 0
    {
        const int k = (int)c;
        inLeft = inputBuffer(2 * k + 1);
        inRight = inputBuffer(2 * k + 2);
    }
    const size_t bytes = (size_t)numFrames * sizeof(float);
    if (inLeft == nullptr || inRight == nullptr)
    {
        memset(left, 0, bytes);
        memset(right, 0, bytes);
        return;
    }
    memmove(left, inLeft, bytes);
    memmove(right, inRight, bytes);
}
