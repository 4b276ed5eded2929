/*
 * Copies the transport fields across, rebuilds the flags from scratch and reports a position
 * summed from block lengths. Since next and played carry over between calls, refresh has to run
 * once per block, in order.
 */
#include "wrappers/vst3/time_info_from_context.h"

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

void QuarterNoteCount::refresh(VstTimeInfo &info, const ProcessContext &context, int32 samples)
{
    info.samplePos = static_cast<double>(context.projectTimeSamples);
    info.sampleRate = context.sampleRate;
    info.tempo = context.tempo;
    info.barStartPos = context.barPositionMusic;
    info.cycleStartPos = context.cycleStartMusic;
    info.cycleEndPos = context.cycleEndMusic;
    info.timeSigNumerator = context.timeSigNumerator;
    info.timeSigDenominator = context.timeSigDenominator;
    info.samplesToNextClock = context.samplesToNextClock;
    info.smpteFrameRate = 0;

    const bool playing = (context.state & ProcessContext::kPlaying) != 0;
    int flags = kVstTempoValid;
    if (playing)
        flags |= kVstTransportPlaying;
    if ((context.state & ProcessContext::kCycleActive) != 0)
        flags |= kVstTransportCycleActive;
    if ((context.state & ProcessContext::kRecording) != 0)
        flags |= kVstTransportRecording;
    // Needs played as the previous block left it, so it comes before the update.
    const bool restart = playing && !played;
    played = playing;
    if (restart)
        next = 0.0;
    else
        flags |= kVstPpqPosValid;
    info.ppqPos = next;
    info.flags = flags;

    // A context without a usable rate or tempo leaves the count where it is.
    const double step = samples * context.tempo / (60.0 * context.sampleRate);
    // At tempo 120 and 48000 Hz, 24000 samples add 1 quarter note. A zero rate makes step infinite
    // or NaN, which would stay in next until a restart.
    if (std::isfinite(step) && samples > 0)
        next += step;
}
