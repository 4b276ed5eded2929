/*
 * Sends each block through a vowel, ladder or kernel path, chosen by the control's filter type,
 * then applies the drive curve in place on the output. The control object runs the steps of each
 * path, and the ladder joins in through a small adapter with prepare and filter. The cutoff link
 * is rebuilt for every block that is not bypassed, from this filter's own history and, when
 * slaved, that of a live master.
 */
#include "modules/voice/KP5MultimodeFilter.h"

#include "modular/setup_messages.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/kp5_apply_drive.h"
#include "parameters/parameter_math.h"

#include <string.h>

namespace
{
enum ParameterId
{
    driveId = 18,
    slaveModeId = 19,
    ladderEmphasisId = 26,
    slaveRatioId = 27,
};

const char kp5Kind = 0; // its address tags this type's live modules

// Type 6. The feedback comes from the Q modulation, the resonance's auto-modulator and
// ladder_emphasis; `resonance` itself and `resp` play no part.
struct LadderPath
{
    NanoLadderFilter &engine;
    float emphasis;

    void prepare(const ControlStep &step)
    {
        engine.setCutoff(MultimodeFilterControl::cutoffOf(step));
        // For example, qOctaves 2, resonanceOffset 3 and emphasis 0.5 give 0.2 x 5 + 0.5 = 1.5;
        // the clamp below keeps the result within 0 to 4.
        float feedback = 0.2f * (step.qOctaves + step.resonanceOffset) + emphasis;
        if (feedback > 4.0f)
            feedback = 4.0f;
        else if (feedback < 0.0f)
            feedback = 0.0f; // a NaN passes on, and the port ignores it
        engine.setFeedback(feedback);
        engine.update();
    }
    void filter(const float *in, float *out, int frames)
    {
        // The engine takes its input by pointer, so this must be set before each process call; the
        // result lands in the engine's own output and has to be copied out.
        engine.input = in;
        engine.process(frames);
        memcpy(out, engine.output, (size_t)frames * sizeof(float));
    }
};
} // namespace

void KP5MultimodeFilter::setup(std::istream &)
{
    control.setup(*this);
    MultimodeFilterControl::declare(drive, driveId, "drive", 0.0f, 0.0f, 7.0f);
    MultimodeFilterControl::declare(ladderEmphasis, ladderEmphasisId, "ladder_emphasis", 0.0f, 0.0f,
                                    4.0f);
    MultimodeFilterControl::declare(slaveMode, slaveModeId, "slave_mode", 0.0f);
    MultimodeFilterControl::declare(slaveRatio, slaveRatioId, "slave_ratio", 0.0f);
    addParameter(&drive, 0);
    addParameter(&ladderEmphasis, 0);
    addParameter(&slaveMode, 0);
    addParameter(&slaveRatio, 0);
    ladder.init((float)sampleRate);
    // The slot is kept so that release can take this module off the live list again.
    liveSlot = live_module_enter(getOwner(), &kp5Kind);
}

void KP5MultimodeFilter::release()
{
    live_module_leave(liveSlot);
    liveSlot = -1;
}

const KP5MultimodeFilter *KP5MultimodeFilter::liveMaster() const
{
    const float mode = slaveMode.getValue();
    // Comparisons with a NaN are false, so the negated pair treats a NaN like 0; a plain mode != 0
    // test would let it through as a slave.
    if (!(mode < 0.0f || mode > 0.0f)) // 0, or a NaN
        return nullptr;
    // The master can go away while this filter still holds its handle, so the handle is looked up
    // on each call and no resolved pointer is stored.
    t_module *m = live_module_get(master, &kp5Kind);
    return m != nullptr ? standard_module_adapter::object<KP5MultimodeFilter>(m) : nullptr;
}

void KP5MultimodeFilter::process(int numFrames)
{
    // The ladder belongs to this class, so a pending reset taken by the control has to be passed
    // on to it here.
    if (control.takePendingReset(*this))
        ladder.reset();
    if (control.bypass(*this, numFrames))
        return;
    CutoffLink link;
    if (const KP5MultimodeFilter *m = liveMaster())
    {
        link.master = &m->history;
        link.slaveRatio = slaveRatio.getValue();
    }
    link.own = &history;
    const int filter = control.filterType();
    if (filter == 4 || filter == 5)
        control.processVowel(*this, numFrames, link, filter == 5);
    else if (filter == 6)
        processLadder(numFrames, link);
    else
        control.processKernel(*this, numFrames, link, control.engineFor(filter));
    float *out = outputBuffer(1);
    // The drive is cut to an integer, not rounded: 2.9 is passed on as 2. A bypassed block has
    // already returned and gets no drive.
    if (out != nullptr && numFrames > 0)
        kp5_apply_drive(parameter_math::truncToInt(drive.getValue()), out, (unsigned)numFrames);
}

void KP5MultimodeFilter::processLadder(int numFrames, const CutoffLink &link)
{
    // The path is rebuilt for each block but refers to the member ladder, so the filter state
    // carries on; the emphasis is read once per block.
    LadderPath path{ladder, ladderEmphasis.getValue()};
    control.run(*this, numFrames, link, path);
}

void KP5MultimodeFilter::parameterChanged(int id, intptr_t)
{
    control.parameterChanged(id);
}

void KP5MultimodeFilter::resetSmoothing()
{
    StandardModule::resetSmoothing();
    control.afterResetSmoothing();
}

int KP5MultimodeFilter::acceptsMessage(int kind)
{
    return kind == SETUP_MASTER_FILTER ? 1 : 0;
}

int KP5MultimodeFilter::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_MASTER_FILTER)
        return 0;
    // Anything but the object of a live filter of this type, null included, detaches.
    master = live_module_find_by_data(setup_read_master_filter(args), &kp5Kind);
    return 1;
}
