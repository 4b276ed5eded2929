// The VST 2 time info refreshed from a VST 3 process context. The quarter-note position is the
// wrapper's own count: it starts again from 0 (and is not flagged valid) on the first playing
// block after one that did not play, and on every other block advances by the previous block's
// length and is flagged valid.
#pragma once

#include "platform/vst2/vst2_interface.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

class QuarterNoteCount
{
public:
    void refresh(VstTimeInfo &info, const Steinberg::Vst::ProcessContext &context,
                 Steinberg::int32 samples);

private:
    double next = 0.0; // the position of the next block
    bool played = false;
};
