// The synth controller's operations for the controller script (the synth library), always run
// under the controller's lock. Parameter indices count from 0 here.
#include "parameters/AutomationSuppressor.h"
#include "parameters/QelMultiParameterController.h"
#include "parameters/QelParameterControllerInterface.h"
#include "plugin/QelDSPInterface.h"
#include "plugin/controller/MidiMap.h"
#include "plugin/controller/QelSynthController.h"

#include <new>

// An index past the end returns false and leaves *value untouched. With an exportedCount of 8,
// index 7 is read from parameterController, or from valueCache when there is none, while index 8
// comes from valueCache either way.
bool QelSynthController::getParameter(uint64_t index, float *value)
{
    if (index >= parameterCount)
        return false;
    if (index < exportedCount)
        *value = parameterController != nullptr ? parameterController->GetParameter((int)index)
                                                : valueCache[index].load();
    else
        *value = valueCache[index].load(std::memory_order_relaxed);
    return true;
}

// An exported value goes to parameterController and is not written to valueCache here; any other
// value goes to valueCache. The engine is called directly while the controller is not active, or
// for a direct request made in a safe context; otherwise this call leaves the engine alone.
void QelSynthController::setParameter(uint64_t index, float value, bool direct,
                                      bool withoutAutomation)
{
    if (index >= parameterCount)
        return;
    if (index < exportedCount)
    {
        if (parameterController != nullptr)
        {
            if (withoutAutomation)
            {
                // Lives until the closing brace, so it covers this one SetParameter and nothing
                // after it.
                AutomationSuppressor quiet(parameterController);
                parameterController->SetParameter((int)index, value);
            }
            else
                parameterController->SetParameter((int)index, value);
        }
    }
    else
    {
        // The value has to be stored before the flag: the flag's release store lets a reader that
        // takes the flag with acquire order see the value too. While not active no flag is raised,
        // since an engine gets the value directly below.
        valueCache[index].store(value, std::memory_order_relaxed);
        if (active.load())
            changedFlags[index].store(1, std::memory_order_release);
    }
    if (engine != nullptr && (!active.load() || (direct && isInSafeContext())))
        engine->setParameter(index, value);
}

bool QelSynthController::getHostValue(uint64_t index, float *value)
{
    // dynamic_cast gives null both for a null pointer and for a controller of another kind, so one
    // test covers both.
    auto *multi = dynamic_cast<QelMultiParameterController *>(parameterController);
    if (index >= exportedCount || multi == nullptr)
        return false;
    *value = multi->GetHostValue((int)index);
    return true;
}

// The plain value, and so the engine's, stays: nothing to send on.
bool QelSynthController::setHostValue(uint64_t index, float value)
{
    auto *multi = dynamic_cast<QelMultiParameterController *>(parameterController);
    return index < exportedCount && multi != nullptr && multi->SetHostValue((int)index, value);
}

void QelSynthController::beginParameterChange(uint64_t index)
{
    if (index < exportedCount && parameterController != nullptr)
        parameterController->BeginParameterChange((int)index);
}

void QelSynthController::endParameterChange(uint64_t index)
{
    if (index < exportedCount && parameterController != nullptr)
        parameterController->EndParameterChange((int)index);
}

void QelSynthController::refreshParametersFromEngine(uint64_t first, uint64_t last)
{
    // Changes still waiting have to go out first; otherwise the loop could read an older value
    // from the engine and put it over the newer one in valueCache.
    pushChangedParameters();
    if (engine == nullptr)
        return;
    // The range includes last, so first = last = 2 refreshes one parameter; a last past the end
    // stops at parameterCount.
    for (uint64_t i = first; i <= last && i < parameterCount; ++i)
    {
        const float x = engine->getParameter(i);
        if (x == valueCache[i].load(std::memory_order_relaxed))
            continue;
        valueCache[i].store(x, std::memory_order_relaxed);
        if (i < exportedCount && parameterController != nullptr)
            parameterController->SetParameter((int)i, x);
        // The value came from the engine, so a flag still raised would only send it back.
        changedFlags[i].store(0, std::memory_order_relaxed);
    }
}

MidiMap *QelSynthController::enableMidiLinks()
{
    MidiMap *map = midiMap.load(std::memory_order_acquire);
    if (map == nullptr && !closed.load())
    {
        map = new (std::nothrow) MidiMap;
        if (map != nullptr) // the audio thread walks the links outside a safe context
            map->setCompactGuard(
                [](const void *self)
                { return static_cast<const QelSynthController *>(self)->isInSafeContext(); },
                this);
        // Published only after the guard is set, so a thread that loads the pointer with acquire
        // order finds the map complete. A failed allocation stores null, and the next call tries
        // again.
        midiMap.store(map, std::memory_order_release);
    }
    return map;
}

float QelSynthController::getOutputValue(uint64_t index) const
{
    return index < outputValueCount ? outputValues[index].load(std::memory_order_relaxed) : 0.0f;
}

int QelSynthController::specialRequest(int request, void *pointer, uint64_t *value)
{
    return engine != nullptr ? engine->dispatch(request, pointer, value) : 0;
}
