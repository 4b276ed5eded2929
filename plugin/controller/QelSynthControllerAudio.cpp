// The synth controller on the host's audio thread: one chunk per process call. It never takes a
// lock and never waits: a chunk that finds the engine handed to the script side is silent and
// keeps its MIDI for later.
#include "plugin/QelDSPInterface.h"
#include "plugin/SetParametersExtension.h"
#include "plugin/controller/MidiMap.h"
#include "plugin/controller/OutputClip.h"
#include "plugin/controller/QelSynthController.h"

#include <algorithm>
#include <string.h>

namespace
{
// Null channels are skipped, so a host may leave single outputs unconnected. The size is computed
// from frames without a check here, so frames must not be negative; process sets a negative count
// to 0 first.
void zero_outputs(float **outputs, int outputCount, int frames)
{
    if (outputs == nullptr)
        return;
    for (int c = 0; c < outputCount; ++c)
        if (outputs[c] != nullptr)
            memset(outputs[c], 0, (size_t)frames * sizeof(float));
}
} // namespace

// Works on a copy, so the host's own event keeps its time. An event the full list refuses is only
// counted, and droppedMidi adds that count to the ring's.
bool QelSynthController::addPending(const t_midi_event &event, uint32_t time)
{
    // Reserved at construction: the list never grows on this thread, and when full it still
    // takes the events that end notes.
    t_midi_event e = event;
    e.time = time;
    if (pendingMidi.insertWithoutGrowing(e) == 0)
        return true;
    droppedPending.fetch_add(1, std::memory_order_relaxed);
    return false;
}

int64_t QelSynthController::droppedMidi() const
{
    return droppedPending.load(std::memory_order_relaxed) + (int64_t)injected.dropped();
}

int QelSynthController::process(MidiEventList *midiIn, MidiEventList *midiOut, float **inputs,
                                float **outputs, int frames, bool realTime, int inputCount,
                                int outputCount, HostTimeInfo *transport)
{
    HostTimeInfo *time = transport != nullptr ? transport : &defaultTransport;
    const double start = clock();
    // Stored before the claim, so silent chunks count as rendering too: the watchdog in idleLocked
    // takes the engine only after more than 0.5 s without a call.
    lastProcessStart.store(start, std::memory_order_relaxed);
    if (frames < 0)
        frames = 0;
    if (outputs == nullptr || outputCount < 0)
        outputCount = 0;
    int result = 1;
    int32_t expected = DSPFree;
    if (!initialized || closed.load() ||
        !dspStateWord.compare_exchange_strong(expected, DSPAudioOwner))
        silentChunk(midiIn, outputs, frames, outputCount, start);
    else
    {
        const float rate = getSampleRate();
        // Drained before the host's events are looked at, because the result decides the path: an
        // empty pending list lets the host's list go to the engine uncopied, otherwise the host's
        // events are merged into the pending ones.
        injected.drainInto(pendingMidi, pendingMidi.getCapacity(), start, rate);
        MidiEventList *events = &pendingMidi;
        if (pendingMidi.size() == 0 && midiIn != nullptr)
            events = midiIn;
        else if (midiIn != nullptr)
            for (int64_t i = 0; i < midiIn->size(); ++i)
            {
                const t_midi_event &e = midiIn->eventAt(i);
                if ((int64_t)e.time < frames)
                    addPending(e, e.time);
            }
        // Links come before the push, so an unexported value that a controller sets in this chunk
        // reaches the engine before the chunk is rendered.
        applyMidiLinks(*events, frames);
        pushChangedParameters();
        if (engine != nullptr)
            result = engine->process(events, midiOut, inputs, outputs, frames, inputCount,
                                     outputCount, time);
        else
            zero_outputs(outputs, outputCount, frames);
        // The smaller count keeps the loop inside outputValues, which was sized at initialize;
        // after a failed allocation outputValueCount is 0 and nothing is stored.
        const uint64_t engineOutputs =
            engine != nullptr ? std::min(engine->outputParameterCount(), outputValueCount) : 0;
        for (uint64_t i = 0; i < engineOutputs; ++i)
            outputValues[i].store(engine->getOutputParameter(i), std::memory_order_relaxed);

        // Read once, so that the request, the fade-out and the final state word agree even if a
        // script raises the slot meanwhile. The request word is written before the state becomes
        // 2, since idleLocked reads it as soon as it sees that state.
        const bool handOff = slots.get(DSPSharedSlots::HandOffRequest) == 1.0f;
        if (handOff)
            requestWord.exchange(safeRequest);
        const bool fadeIn = fadeInPending.exchange(false);
        fade(outputs, outputCount, frames, handOff, fadeIn);

        slots.updateFromMidi(*events, frames);
        slots.set(DSPSharedSlots::TransportPlaying, time->playing ? 1.0f : 0.0f);
        slots.set(DSPSharedSlots::Tempo, (float)time->tempo);
        // Must follow the engine and the slots, as events may point to this very list.
        if (pendingMidi.size() > 0)
            pendingMidi.advance((uint32_t)frames);

        expected = DSPAudioOwner;
        // Exchanged only from 1, so a state another thread has set meanwhile is kept.
        dspStateWord.compare_exchange_strong(expected, handOff ? DSPHandedOver : DSPFree);
        metersAndClipping(outputs, outputCount, frames);
        // An offline render runs the script's idle step on this thread, under the lock. A hand-off
        // made by this chunk can so be served before the next one, which would otherwise be
        // silent.
        if (!realTime)
            idle();
    }
    const double elapsed = clock() - start;
    // Time spent as a share of the chunk's duration: 512 frames at 44100 Hz last about 11.6 ms, so
    // 2.9 ms of work gives about 0.25.
    slots.set(DSPSharedSlots::CpuLoad,
              frames > 0 ? (float)(elapsed / frames * (double)getSampleRate()) : 0.0f);
    return result;
}

void QelSynthController::silentChunk(MidiEventList *midiIn, float **outputs, int frames,
                                     int outputCount, double now)
{
    zero_outputs(outputs, outputCount, frames);
    if (midiIn != nullptr)
        for (int64_t i = 0; i < midiIn->size(); ++i)
        {
            const t_midi_event &e = midiIn->eventAt(i);
            // The chunk these events belonged to is lost, so they get time 0 and are due at the
            // start of the next rendered chunk.
            if ((int64_t)e.time < frames)
                addPending(e, 0);
        }
    // Before initialize the ring is not the engine's yet: what scripts queued waits in it.
    if (initialized)
        injected.drainInto(pendingMidi, pendingMidi.getCapacity(), now, getSampleRate());
}

void QelSynthController::applyMidiLinks(const MidiEventList &events, int frames)
{
    MidiMap *map = midiMap.load(std::memory_order_acquire);
    const bool linked = map != nullptr && map->isEnabled();
    for (int64_t i = 0; i < events.size(); ++i)
    {
        const t_midi_event &e = events.eventAt(i);
        if ((int64_t)e.time >= frames)
            continue;
        const int key = MidiMap::controlIdOfEvent(e.status, e.data1);
        if (key < 0)
            continue;
        // Recorded before the test for links, so the slots follow the controllers even without an
        // enabled map. The low four status bits are the MIDI channel: 0xB3 gives 3.
        slots.recordControllerEvent(e.status & 0x0F, key, e.data2 & 0x7F);
        if (!linked)
            continue;
        for (MidiMapLink *link = map->firstLink(key); link != nullptr; link = link->nextLink())
        {
            // Links count parameters from 1: 1 becomes index 0, and 0 becomes -1 and is skipped.
            const int64_t p = (int64_t)link->parameter() - 1;
            if (p < 0 || (uint64_t)p >= parameterCount)
                continue;
            float value = 0.0f;
            if (!link->fires(e.status, e.data1, e.data2,
                             valueCache[p].load(std::memory_order_relaxed), &value))
                continue;
            // The cache is left alone for an exported parameter: pushChangedParameters finds a
            // change by comparing the controller's value with it.
            if ((uint64_t)p < exportedCount)
            {
                if (parameterController != nullptr)
                    parameterController->SetParameter((int)p, value);
            }
            else
            {
                valueCache[p].store(value, std::memory_order_relaxed);
                // Raised after the value with release order, so the acquiring exchange in
                // pushChangedParameters also sees the new value.
                changedFlags[p].store(1, std::memory_order_release);
            }
        }
    }
}

// The caller must hold the engine: process calls this with the state word at 1, idleLocked with it
// at 2.
void QelSynthController::pushChangedParameters()
{
    if (parameterController == nullptr || engine == nullptr)
        return;
    if (engineExtension != nullptr)
    {
        // Two adjoining ranges cover all parameters: with 100 of which 40 are exported, indices 0
        // to 39 come from the controller and the 60 from index 40 on from the cache and its flags.
        engineExtension->setParameterRange(0, exportedCount, parameterController, valueCache.get());
        engineExtension->setChangedParameters(exportedCount, parameterCount - exportedCount,
                                              valueCache.get(), changedFlags.get());
        return;
    }
    for (uint64_t j = 0; j < exportedCount; ++j)
    {
        const float x = parameterController->GetParameter((int)j);
        if (x != valueCache[j].load(std::memory_order_relaxed))
        {
            valueCache[j].store(x, std::memory_order_relaxed);
            engine->setParameter(j, x);
        }
    }
    // The flag goes first: a value a script stores meanwhile raises it again for the next chunk.
    for (uint64_t i = exportedCount; i < parameterCount; ++i)
        if (changedFlags[i].exchange(0, std::memory_order_acquire) != 0)
            engine->setParameter(i, valueCache[i].load(std::memory_order_relaxed));
}

// Linear ramps over the whole chunk. With 4 frames, out multiplies by 1, 0.75, 0.5, 0.25 and in by
// 0, 0.25, 0.5, 0.75; when both are set the factors multiply, giving 0, 0.1875, 0.25, 0.1875.
void QelSynthController::fade(float **outputs, int outputCount, int frames, bool out, bool in)
{
    if ((!out && !in) || outputs == nullptr || frames <= 0)
        return;
    const float n = (float)frames;
    for (int c = 0; c < outputCount; ++c)
    {
        float *x = outputs[c];
        if (x == nullptr)
            continue;
        for (int j = 0; j < frames; ++j)
        {
            if (out)
                x[j] *= (float)(frames - j) / n;
            if (in)
                x[j] *= (float)j / n;
        }
    }
}

void QelSynthController::metersAndClipping(float **outputs, int outputCount, int frames)
{
    if (outputs == nullptr)
        return;
    // Measured before clipping, so the meters show levels the clipping then takes away.
    meters.measure(outputs, outputCount, frames, slots);
    const bool soft = softClipping.load(std::memory_order_relaxed);
    // Only the first two channels are clipped; further ones leave as they are.
    for (int c = 0; c < 2 && c < outputCount; ++c)
        if (outputs[c] != nullptr)
        {
            if (soft)
                softClip(outputs[c], frames);
            else
                clampOutput(outputs[c], frames);
        }
}
