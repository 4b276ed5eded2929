#include "plugin/graph/LuaSynthInterface.h"

#include "modular/BufferedGuiQueueWriter.h"
#include "modular/CTypeRepository.h"
#include "modular/FloatBufferAudioInSource.h"
#include "modular/MidiEventList.h"
#include "modular/QelSimpleSynthQueue.h"
#include "modular/midi_bus.h"
#include "plugin/LiveObjects.h"
#include "plugin/graph/LuaSynth.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "plugin/lua/LuaEngineHandle.h"

#include <locale>
#include <sstream>
#include <string.h>

namespace
{
const char emptyGraphState[] = "main_synth ls\n{\n}\n";

// Rates the graph can be built at: a finite positive value that converts to an int.
bool usable_rate(float rate)
{
    return rate >= 1.0f && rate < 2147483520.0f;
}

void clear_outputs(float **outputs, int frames, int count)
{
    if (outputs == nullptr || frames <= 0)
        return;
    for (int c = 0; c < count; ++c)
        if (outputs[c] != nullptr)
            memset(outputs[c], 0, sizeof(float) * (size_t)frames);
}
} // namespace

LuaSynthInterface::LuaSynthInterface(CTypeRepository *sharedRepository)
    : repository(sharedRepository)
{
    if (repository == nullptr)
    {
        repository = new CTypeRepository();
        ownsRepository = true;
        repository->registerAll();
        register_lua_synth_extra_types(repository);
    }
    LiveObjects<LuaSynthInterface>::add(this);
}

LuaSynthInterface::~LuaSynthInterface()
{
    LiveObjects<LuaSynthInterface>::remove(this);
    // Closures the scripts keep find no engine from now on; a state closed first took them along.
    if (script != nullptr && LiveObjects<lua_State>::find(script) != nullptr)
        forgetLuaEngineHandle(script, this);
    // Owners release first; a graph left behind would keep the bus and queue alive for nothing.
    release();
    if (ownsRepository)
        delete repository;
}

void LuaSynthInterface::collectGarbage()
{
    if (script == nullptr)
        return;
    lua_gc(script, LUA_GCCOLLECT, 0);
    lua_gc(script, LUA_GCSTOP, 0); // a full collection restarts the collector
}

int LuaSynthInterface::setSampleRate(float rate)
{
    if (synth != nullptr)
        release();
    if (!usable_rate(rate))
        return 0;
    synth = new LuaSynth(this, script, repository);
    writer = new BufferedGuiQueueWriter();
    queue = new QelSimpleSynthQueue();
    bus = midi_bus_new();
    if (bus == nullptr)
    {
        release();
        return 0;
    }
    // Room for every event the host's list can hold: a flood never grows it on the audio thread.
    bus->events.init(MIDI_EVENT_LIST_MAX);
    midi_bus_set_channel(bus, 0);
    midi_bus_set_omni(bus, 1);
    if (!synth->setup(nullptr, nullptr, writer, queue, (int)rate, bus, &syncPort, 32, 1))
    {
        release(); // no script state to build from: the graph stays unset
        return 0;
    }
    std::istringstream in(emptyGraphState);
    synth->loadModule(1, in, true);
    collectGarbage();
    return 1;
}

void LuaSynthInterface::release()
{
    if (synth == nullptr && writer == nullptr && queue == nullptr && bus == nullptr)
        return;
    if (synth != nullptr)
        synth->teardown();
    delete synth;
    synth = nullptr;
    delete writer;
    writer = nullptr;
    delete queue;
    queue = nullptr;
    midi_bus_free(bus);
    bus = nullptr;
    collectGarbage();
}

void LuaSynthInterface::resume(float rate)
{
    if (synth == nullptr)
        return;
    if (usable_rate(rate) && (int)rate != synth->sampleRate())
    {
        std::ostringstream saved;
        saved.imbue(std::locale::classic());
        synth->saveModule(1, saved);
        release();
        setSampleRate(rate);
        if (synth == nullptr)
            return;
        std::istringstream in(saved.str());
        in.imbue(std::locale::classic());
        synth->loadModule(1, in, false);
    }
    synth->reset();
    collectGarbage();
}

int64_t LuaSynthInterface::droppedNotes() const
{
    return bus != nullptr ? bus->dropped_notes : 0;
}

int LuaSynthInterface::process(MidiEventList *midiIn, MidiEventList *, float **inputs,
                               float **outputs, int frames, int inputCount, int outputCount,
                               HostTimeInfo *time)
{
    if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || midiIn == nullptr)
        return 1;
    if (synth == nullptr || frames <= 0)
    {
        clear_outputs(outputs, frames, outputCount); // no graph: silence, not stale samples
        return 1;
    }
    writer->clear();
    midi_bus_clear(bus);
    for (int64_t i = 0; i < midiIn->size(); ++i)
    {
        const t_midi_event &event = midiIn->eventAt(i);
        if (event.time >= (uint32_t)frames)
            break;
        midi_bus_dispatch(bus, &event, nullptr);
    }
    syncPort.setTimeRecord(time);
    syncPort.update(frames, (float)synth->sampleRate());
    t_output_pair pair{outputs[0], outputs[1]};
    if (inputs == nullptr)
    {
        synth->render(bus, &pair, frames, nullptr);
        return 1;
    }
    // Two inputs are a stereo pair; a missing right channel repeats the left one.
    const bool pairUp = inputCount == 2;
    const float *stereo[2] = {nullptr, nullptr};
    if (pairUp)
    {
        stereo[0] = inputs[0];
        stereo[1] = inputs[1] != nullptr ? inputs[1] : inputs[0];
    }
    FloatBufferAudioInSource source(pairUp ? (const float *const *)stereo
                                           : (const float *const *)inputs,
                                    pairUp ? 2 : inputCount);
    synth->render(bus, &pair, frames, &source);
    return 1;
}

bool LuaSynthInterface::findSubSynthType(const char *name, sub_synth_factory &factory,
                                         sub_synth_destroyer &destroy) const
{
    factory = nullptr;
    destroy = nullptr;
    if (name == nullptr)
        return false;
    auto f = subSynthFactories.find(name);
    auto d = subSynthDestroyers.find(name);
    if (f == subSynthFactories.end() || d == subSynthDestroyers.end())
        return false;
    factory = f->second;
    destroy = d->second;
    return true;
}
