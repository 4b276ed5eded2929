#include "modules/effects/LevelModule.h"

#include "modular/module_parameters.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
const int readingFlags = PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE;

// "-inf dB", then k - 127 - offset dB for k = 1 to 127.
std::vector<std::string> decibelChoices(int offset)
{
    std::vector<std::string> choices{"-inf dB"};
    for (int k = 1; k < 128; ++k)
        choices.push_back(std::to_string(k - 127 - offset) + " dB");
    return choices;
}

// floor(10 log10(x + 1e-10) + 0.5) + extra, held to -127..0, as an index 0..127.
int indexOf(float x, int extra)
{
    int db = (int)floorf(10.0f * log10f(x + 1e-10f) + 0.5f) + extra;
    db = db < -127 ? -127 : (db > 0 ? 0 : db);
    return db + 127;
}

// A whole token that reads as an integer, held to the offset range.
bool readOffset(const std::string &token, int &offset)
{
    errno = 0;
    char *end = nullptr;
    const long long v = strtoll(token.c_str(), &end, 10);
    if (end == token.c_str() || *end != '\0')
        return false;
    const long long limit = LevelModule::maximumOffset;
    offset = (int)(v < -limit ? -limit : (v > limit ? limit : v));
    return true;
}
} // namespace

void LevelModule::setup(std::istream &args)
{
    offset = 0;
    // Through the buffer, so a stream already at its end still answers.
    std::streambuf *text = args.rdbuf();
    const std::streampos start = text->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    std::string first, second;
    args >> first;
    const std::streampos afterFirst = text->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    args >> second;
    if (!second.empty() && !readOffset(first, offset))
    {
        refuseSetup("the dB offset is not an integer");
        return;
    }
    // The name comes next: after the offset when there is one, else the one token left.
    args.clear();
    text->pubseekpos(second.empty() ? start : afterFirst, std::ios_base::in);
    integrationTime.init(integrationTimeId, 0.01f, 5.0f, 3.0f, "IntegrationTime", 14);
    clip.init(clipId, 0, "Clip", "Good", "Clipped");
    const std::vector<std::string> choices = decibelChoices(offset);
    rms.initFromVector(rmsId, 0, "Rms", choices);
    peak.initFromVector(peakId, 0, "Peak", choices);
    meanSquare = lastMeanSquare = peakSquare = 0.0f;
    clipped = false;
    clipHold = 0;
    peakHold = 5;
    countdown = 0;
    addParameter(&integrationTime, 0);
    addParameter(&clip, readingFlags);
    addParameter(&rms, readingFlags);
    addParameter(&peak, readingFlags);
}

void LevelModule::parameterChanged(int id, intptr_t)
{
    if (id != integrationTimeId)
        return;
    // A message may set a time outside the range, which would make the follower diverge.
    float time = integrationTime.getValue();
    time = time < 0.01f ? 0.01f : (time > 5.0f ? 5.0f : time);
    a = 6.2831855f / ((float)sampleRate * time);
    // Below a rate of 2 pi / time the follower would overshoot without end; it then takes each
    // square as it comes.
    a = a < 1.0f ? a : 1.0f;
    aMinus1 = a - 1.0f;
    meanSquare = 0.0f;
}

void LevelModule::show(EnumParameter &reading, int index)
{
    if ((int)reading.getValue() == index)
        return;
    reading.setValue((float)index);
    notifyParameter(&reading);
}

void LevelModule::report()
{
    countdown = sampleRate / 20;
    show(peak, indexOf(peakSquare, 0));
    show(rms, indexOf(lastMeanSquare, 3));
    int v = clipHold != 0 ? 1 : 0;
    if (clipped)
    {
        clipped = false;
        clipHold = 200;
        v = 1;
    }
    show(clip, v);
    if (clipHold > 0)
        --clipHold;
    if (peakHold > 0)
        --peakHold;
    else
        peakSquare *= 0.90503776f;
}

void LevelModule::process(int numFrames)
{
    const float *in = inputBuffer(1);
    if (in == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
    {
        const float x = in[i];
        // A sample that is no finite number counts as silence, so no NaN settles in the sums.
        // Squares are held below 1e30, where the sums stay finite.
        const float s = x - x == 0.0f ? fminf(x * x, 1e30f) : 0.0f;
        lastMeanSquare = a * s - aMinus1 * meanSquare;
        meanSquare = lastMeanSquare + 1e-23f;
        if (s > peakSquare)
        {
            peakSquare = s;
            peakHold = 100;
        }
        if (s > 1.0f)
            clipped = true;
        if (countdown-- > 0)
            continue;
        report();
    }
}
