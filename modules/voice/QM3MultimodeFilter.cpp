/*
 * Forwards the module's calls to one filter control object, which keeps the filter's state and is
 * handed the module itself.
 */
#include "modules/voice/QM3MultimodeFilter.h"

void QM3MultimodeFilter::setup(std::istream &)
{
    control.setup(*this);
}

void QM3MultimodeFilter::process(int numFrames)
{
    // Taken before the bypass test, so a reset request does not wait for the bypass to end.
    control.takePendingReset(*this);
    if (control.bypass(*this, numFrames))
        return;
    const CutoffLink ownCutoff; // no master, no history
    const int filter = control.filterType();
    if (filter == 4 || filter == 5)
        control.processVowel(*this, numFrames, ownCutoff, filter == 5);
    else
        control.processKernel(*this, numFrames, ownCutoff, control.engineFor(filter));
}

void QM3MultimodeFilter::parameterChanged(int id, intptr_t)
{
    control.parameterChanged(id);
}

void QM3MultimodeFilter::resetSmoothing()
{
    StandardModule::resetSmoothing();
    control.afterResetSmoothing();
}
