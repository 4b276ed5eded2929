// "kp5_multimode_filter": the product voice's filter. Input 1 the audio; inputs 2 to 4 move the
// cutoff (keyboard, LFO, envelope; octaves per unit), inputs 5 to 7 the Q; output 1 the filtered
// audio after one of seven drive curves. Types: 0 low-pass, 1 band-pass, 2 notch, 3 high-pass
// (12 dB, or 24 dB with `resp` not 0), 4 and 5 vowels, 6 ladder. A slave follows the cutoff of
// its master, another filter of this type, step by step.
#pragma once

#include "modular/StandardModule.h"
#include "modular/live_module_handles.h"
#include "modules/voice/MultimodeFilterControl.h"
#include "modules/voice/NanoLadderFilter.h"

class KP5MultimodeFilter : public StandardModule
{
public:
    static constexpr const char *typeName = "kp5_multimode_filter";
    static constexpr int inputCount = 7;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void release() override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;
    int handleMessage(int kind, va_list &args) override;

    const MultimodeFilterControl &getControl() const { return control; }
    const CutoffHistory &getHistory() const { return history; }
    const NanoLadderFilter &getLadder() const { return ladder; }

private:
    // The master while it lives, is of this type and slave_mode asks for it; else null.
    const KP5MultimodeFilter *liveMaster() const;
    void processLadder(int numFrames, const CutoffLink &link);

    MultimodeFilterControl control;
    DirectParameter drive;
    DirectParameter ladderEmphasis;
    DirectParameter slaveMode;
    DirectParameter slaveRatio;
    NanoLadderFilter ladder;
    CutoffHistory history;
    // The "master_filter" pointer is kept only as a handle to a live filter of this type.
    t_module_handle master = no_module_handle;
    int liveSlot = -1;
};
