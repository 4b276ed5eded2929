/*
 * Builds a synth's module tree from creators, wires it, and lets parts of it sleep through CPU
 * time savers. createGraph makes the root container, has the derived class fill it through
 * buildContent, adds analyzers for the outputs registered meanwhile, then assigns signal buffers
 * and the processing order. The add functions share one last-added module, which later calls use
 * when they get no name. While playing, parameter changes put modules in a reset queue, and
 * beginBlock works it off in small steps. The queue, name map and check lists hold plain pointers
 * into the tree, so they are emptied when the tree goes.
 */
#include "modular/SimpleSynth.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/controller_map.h"
#include "modular/creators.h"
#include "modular/port.h"
#include "modular/signal_pool.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>

// The voice savers point at wakeLink and wakeLink points back at the saver array, both inside this
// object, so the object has to stay at one address.
SimpleSynth::SimpleSynth(const char *newRootName)
    : rootText(newRootName != nullptr ? newRootName : "")
{
    for (t_time_saver &saver : voiceSavers)
        saver = t_time_saver{
            SIMPLE_SYNTH_VOICE_DELAY, SIMPLE_SYNTH_SAVER_THRESHOLD, 0, 0, &wakeLink, 0.0f, nullptr};
    wakeLink = t_wake_link{voiceSavers,
                           0,
                           SIMPLE_SYNTH_VOICE_SAVERS,
                           SIMPLE_SYNTH_VOICE_DELAY,
                           SIMPLE_SYNTH_SAVER_THRESHOLD,
                           nullptr};
    monoSaver = t_time_saver{
        SIMPLE_SYNTH_MONO_DELAY, SIMPLE_SYNTH_SAVER_THRESHOLD, 0, 0, nullptr, 0.0f, nullptr};
    // The room is taken once here, so a later push_back stays within it and does not allocate.
    // Clearing the vector keeps the storage.
    resetQueue.reserve(SIMPLE_SYNTH_RESET_CAPACITY);
}

// Voices count from 0, the master being voice 0. With 128 savers, voice 127 is the last to get
// one; addPolyInto stores the null it gets for voices beyond, which leaves them without a saver.
t_time_saver *SimpleSynth::voiceSaver(int k)
{
    return k >= 0 && k < wakeLink.maximum && k < SIMPLE_SYNTH_VOICE_SAVERS ? &voiceSavers[k]
                                                                           : nullptr;
}

// The arguments sit between the fixed 1024 and the name. At 44100 with arguments "2 1" and the
// name "osc" the text is "44100 1024 2 1 osc"; without arguments it is "44100 1024 osc", with no
// doubled space.
static std::string creation_text(int rate, const char *arguments, const char *name)
{
    std::string text = std::to_string(rate) + " 1024 ";
    if (arguments != nullptr && arguments[0] != '\0')
        text.append(arguments).append(" ");
    return text.append(name);
}

t_module *SimpleSynth::add(const char *name, module_creator creator, bool selectiveLoad,
                           const char *arguments)
{
    if (rootModule == nullptr || creator == nullptr)
        return nullptr;
    if (name == nullptr)
        name = "anonymous";
    // The text is a temporary that dies with this statement, so a creator must not keep the
    // pointer. A creator that returns null ends in addBuilt, which registers nothing and passes
    // the null on.
    return addBuilt(name, creator(creation_text(sampleRate(), arguments, name).c_str()),
                    selectiveLoad);
}

t_module *SimpleSynth::addBuilt(const char *name, t_module *m, bool selectiveLoad)
{
    if (m == nullptr)
        return nullptr;
    if (rootModule == nullptr)
    {
        module_free(m);
        return nullptr;
    }
    if (name == nullptr)
        name = "anonymous";
    m->listener = listener();
    // Indices run up from 600 in the order of adding. Inserting a module in the middle of
    // buildContent therefore shifts the index of those added after it, and parameter calls address
    // modules by index.
    m->index = nextModuleIndex++;
    controller_map_set_module(controllerMap(), m, m->index);
    module_set_saved(m, 1);
    module_append_child(rootModule, m);
    if (!selectiveLoad)
        module_set_load_all(m, 1);
    // An open mono section attaches its saver here. If a polyphonic section is open too,
    // addPolyInto overwrites this pointer afterwards, so the voice saver wins.
    if (monoAttach)
        m->time_saver = &monoSaver;
    last = m;
    // A repeated name replaces the earlier entry, so findModule gives the newest module, while
    // findChild stops at the first match among the root's children.
    nameMap[name] = m;
    return m;
}

// Makes one ordinary module as master and voiceCount - 1 further ones enslaved to it. A failed
// master ends the call with null and leaves slots untouched; a failed voice leaves null in its
// slot and the remaining voices are still made.
t_module *SimpleSynth::addPolyInto(t_module **slots, const char *name, module_creator creator,
                                   bool selectiveLoad, const char *arguments)
{
    if (voiceCount <= 0)
        voiceCount = 1;
    if (name == nullptr)
        name = "anonymous";
    t_module *master = add(name, creator, selectiveLoad, arguments);
    if (master == nullptr)
        return nullptr;
    if (slots != nullptr)
        slots[0] = master;
    if (polyAttach)
        master->time_saver = voiceSaver(0);
    for (int k = 1; k < voiceCount; ++k)
    {
        // Names count from 1 although k counts from 0: "osc" with three voices gives "osc",
        // "osc_2" and "osc_3".
        const std::string voiceName = std::string(name) + "_" + std::to_string(k + 1);
        t_module *voice = add(voiceName.c_str(), creator, selectiveLoad, arguments);
        if (slots != nullptr)
            slots[k] = voice;
        if (voice == nullptr)
            continue;
        // addBuilt has just marked the voice as saved, so this has to come after add. Being
        // unsaved also makes StandardModule::requestAsyncCallback ignore the voice.
        module_set_saved(voice, 0);
        if (polyAttach)
            voice->time_saver = voiceSaver(k);
        module_enslave(master, voice);
    }
    // Each add moved last on to the newest voice. Putting the master back lets connectToLast and
    // the calls with a null name reach the master.
    last = master;
    return master;
}

t_module *SimpleSynth::addPoly(const char *name, module_creator creator, bool selectiveLoad,
                               const char *arguments)
{
    return addPolyInto(nullptr, name, creator, selectiveLoad, arguments);
}

t_module *SimpleSynth::findChild(const char *name) const
{
    if (rootModule == nullptr || name == nullptr)
        return nullptr;
    for (t_module *child = rootModule->first_child; child != nullptr; child = child->next_sibling)
        if (child->name != nullptr && strcmp(child->name, name) == 0)
            return child;
    return nullptr;
}

t_module *SimpleSynth::findModule(const char *name) const
{
    if (name == nullptr)
        return nullptr;
    auto found = nameMap.find(name);
    return found != nameMap.end() ? found->second : nullptr;
}

void SimpleSynth::connectModules(t_module *source, int n, t_module *destination, int m,
                                 bool forceMono)
{
    if (source == nullptr || destination == nullptr)
        return;
    // The destination decides: one with a single voice, or a forced mono link, gets one plain
    // connection whatever the source's voice count. Voices must be enslaved before this point, or
    // the destination still counts as mono.
    if (forceMono || module_voice_count(destination) == 1)
        module_connect(source, n, destination, m);
    else
        module_connect_poly(source, n, destination, m);
}

void SimpleSynth::connect(const char *source, int n, const char *destination, int m, bool forceMono)
{
    connectModules(findChild(source), n, findChild(destination), m, forceMono);
}

void SimpleSynth::connectToLast(const char *source, int n, int m)
{
    connectModules(findChild(source), n, last, m, false);
}

void SimpleSynth::connectMonoToPoly(const char *source, int n, int step, const char *destination,
                                    int m)
{
    t_module *from = findChild(source);
    t_module *to = findChild(destination);
    if (from != nullptr && to != nullptr)
        module_connect_mono_to_poly(from, n, step, to, m);
}

void SimpleSynth::connectPolyToMono(const char *source, int n, const char *destination, int m,
                                    int step)
{
    t_module *from = findChild(source);
    t_module *to = findChild(destination);
    if (from != nullptr && to != nullptr)
        module_connect_poly_to_mono(from, n, to, m, step);
}

void SimpleSynth::enslave(const char *master, const char *voice)
{
    t_module *a = findChild(master);
    t_module *b = findChild(voice);
    if (a != nullptr && b != nullptr)
        module_enslave(a, b);
}

void SimpleSynth::freeSlaves(const char *name)
{
    module_detach_slaves(findChild(name));
}

void SimpleSynth::setProcessable(t_module *module, bool on)
{
    if (module == nullptr)
        return;
    // The voices have active flags of their own, so changing the master's alone would leave them
    // as they were.
    module->active = on ? 1 : 0;
    for (t_module_node *node = module->slaves; node != nullptr; node = node->next)
        node->module->active = on ? 1 : 0;
}

void SimpleSynth::sendMessageToVoices(t_module *module, int kind, void *argument)
{
    if (module == nullptr)
        module = last;
    if (module == nullptr)
        return;
    module->handle_message(module, kind, argument);
    // The fixed array avoids an allocation and limits one call to 256 voices besides the module
    // itself.
    t_module *voices[SIMPLE_SYNTH_MAX_VOICE_CALLS];
    const unsigned count = module_get_slaves(module, voices, SIMPLE_SYNTH_MAX_VOICE_CALLS);
    for (unsigned i = 0; i < count; ++i)
        voices[i]->handle_message(voices[i], kind, argument);
}

t_module *SimpleSynth::nameOrLast(const char *name) const
{
    return name != nullptr ? findChild(name) : last;
}

void SimpleSynth::timeSaverCheck(const char *name, int output)
{
    t_module *m = nameOrLast(name);
    if (m == nullptr)
        return;
    // Only noted here; addAnalyzers makes the connection once buildContent has returned. A check
    // registered after that gets no analyzer in this graph.
    monoChecks.push_back(SaverCheck{m, output});
    monoUsed = true;
}

void SimpleSynth::polyTimeSaverCheck(const char *name, int output)
{
    t_module *m = nameOrLast(name);
    if (m == nullptr)
        return;
    polyChecks.push_back(SaverCheck{m, output});
    polyUsed = true;
}

void SimpleSynth::attachTimeSaver(const char *name)
{
    t_module *m = nameOrLast(name);
    if (m == nullptr)
        return;
    monoUsed = true;
    setup_send_time_saver(m, &monoSaver);
}

void SimpleSynth::attachPolyTimeSaver(const char *name)
{
    t_module *m = nameOrLast(name);
    if (m == nullptr)
        return;
    polyUsed = true;
    // The module gets the link shared by the voice savers, not a single saver, so it can reach
    // whichever voice it needs.
    setup_send_poly_time_saver(m, &wakeLink);
}

void SimpleSynth::beginTimeSaver()
{
    monoUsed = true;
    // Stays in force until endTimeSaver. A section left open when buildContent returns also takes
    // in the analyzers that addAnalyzers creates.
    monoAttach = true;
}

void SimpleSynth::beginPolyTimeSaver()
{
    polyUsed = true;
    polyAttach = true;
}

// Not a number counts as none (the default); beyond the counter, its longest delay.
static int32_t delay_samples(double seconds, int rate)
{
    const double samples = seconds * (double)rate;
    if (!(samples == samples))
        return 0;
    // Converting a double outside the int32_t range is undefined, so both ends are cut off before
    // the cast. Within range the fraction is dropped: 0.05 s at 44100 gives 2205, and 0.00001 s
    // gives 0.
    if (samples >= (double)INT32_MAX)
        return INT32_MAX;
    return samples <= (double)INT32_MIN ? INT32_MIN : (int32_t)samples;
}

void SimpleSynth::setTimeSaverDelay(double seconds)
{
    const int32_t samples = delay_samples(seconds, sampleRate());
    // The delay is fixed in samples at the rate valid now; a later change of rate does not rescale
    // it.
    monoSaver.delay = samples > 0 ? samples : SIMPLE_SYNTH_MONO_DELAY;
}

void SimpleSynth::setPolyTimeSaverDelay(double seconds)
{
    wakeLink.default_delay = delay_samples(seconds, sampleRate());
    for (t_time_saver &saver : voiceSavers)
        saver.delay = wakeLink.default_delay > 0 ? wakeLink.default_delay : SIMPLE_SYNTH_MONO_DELAY;
}

void SimpleSynth::setPolyTimeSaverThreshold(float level)
{
    wakeLink.default_threshold = level;
    for (t_time_saver &saver : voiceSavers)
        saver.threshold = level;
}

// One analyzer input per registered output: the mono analyzer watches for the mono saver, the
// polyphonic one has a voice per voice of the first checked module, each with its voice's saver.
void SimpleSynth::addAnalyzers()
{
    if (!monoChecks.empty())
    {
        const std::string count = std::to_string(monoChecks.size());
        // The number of checked outputs is the analyzer's creation argument, so two checks give
        // the text "2" and are wired to inputs 1 and 2 below.
        t_module *analyzer =
            add("MonoTimeSaverAnalyzer", create_cpu_time_saver_analyzer, true, count.c_str());
        setup_send_time_saver(analyzer, &monoSaver);
        for (size_t i = 0; analyzer != nullptr && i < monoChecks.size(); ++i)
            connectModules(monoChecks[i].module, monoChecks[i].output, analyzer, (int)i + 1, false);
    }
    if (!polyChecks.empty())
    {
        // This replaces the polyphony set by the derived class, because addPolyInto takes its
        // number of voices from here. The slots are sized from the same value, at least 1, to
        // match what addPolyInto writes.
        voiceCount = (int32_t)module_voice_count(polyChecks[0].module);
        std::vector<t_module *> slots((size_t)(voiceCount > 0 ? voiceCount : 1), nullptr);
        const std::string count = std::to_string(polyChecks.size());
        t_module *analyzer = addPolyInto(slots.data(), "PolyTimeSaverAnalyzer",
                                         create_cpu_time_saver_analyzer, true, count.c_str());
        // Voice k of the analyzer is given saver k, the one addPolyInto attached to voice k of
        // modules added in a polyphonic section.
        for (size_t k = 0; analyzer != nullptr && k < slots.size(); ++k)
            setup_send_time_saver(slots[k], voiceSaver((int)k));
        for (size_t i = 0; analyzer != nullptr && i < polyChecks.size(); ++i)
            connectModules(polyChecks[i].module, polyChecks[i].output, analyzer, (int)i + 1, false);
    }
    if (monoUsed || polyUsed)
        setTimeSaversOn(true);
}

// Drops the pointers but frees nothing, so the tree itself must be released separately. The saver
// flags, the voice count and the drop counter stay as they are.
void SimpleSynth::forgetGraph()
{
    rootModule = nullptr;
    last = nullptr;
    nameMap.clear();
    resetQueue.clear();
    monoChecks.clear();
    polyChecks.clear();
}

bool SimpleSynth::createGraph()
{
    nextModuleIndex = SIMPLE_SYNTH_FIRST_INDEX;
    wakeLink.next = &monoSaver; // a starting voice wakes the mono section behind it
    monoSaver.hold = &wakeLink; // which cannot fall asleep while any voice is awake
    const std::string text = std::to_string(sampleRate()) + " 1024 0 0 main_synth " +
                             (rootText.empty() ? "root" : rootText);
    rootModule = module_new_root_container(text.c_str());
    if (rootModule == nullptr)
        return false;
    rootModule->index = controller_map_next_id(controllerMap());
    controller_map_set_module(controllerMap(), rootModule, rootModule->index);
    module_set_saved(rootModule, 1);
    if (!buildContent())
    {
        // Nothing refers to the half-built tree once setup gives up on it.
        module_free(rootModule);
        forgetGraph();
        return false;
    }
    // The analyzers have to join the tree before the next two steps, since buffers and processing
    // order are worked out from the finished tree.
    addAnalyzers();
    signal_pool_assign_tree(signalPool(), rootModule);
    t_module_node *list = buildProcessingOrder(rootModule, nullptr);
    if (list == nullptr)
    {
        module_free(rootModule);
        forgetGraph();
        return false;
    }
    setOrder(list);
    reloadSkeleton();
    // Sent last, so a module handling it finds its buffers assigned, the order set and the
    // skeleton reloaded.
    for (const t_module_node *node = list; node != nullptr; node = node->next)
        if (node->module->set_data != nullptr)
            node->module->set_data(node->module, "synth_created", 0);
    return true;
}

void SimpleSynth::teardown()
{
    Synth::teardown();
    forgetGraph();
}

void SimpleSynth::queueResetModule(t_module *m)
{
    // One pending reset per module is enough, so repeated parameter changes do not fill the queue.
    // The search is linear in the queue's length.
    if (std::find(resetQueue.begin(), resetQueue.end(), m) != resetQueue.end())
        return;
    if (resetQueue.size() >= SIMPLE_SYNTH_RESET_CAPACITY)
    {
        ++resetDrops; // the reserve is all the rendering thread may use
        return;
    }
    resetQueue.push_back(m);
}

void SimpleSynth::queueReset(int index)
{
    t_module *m = moduleByIndex(index);
    // A module without a saver does not sleep, and one with an idle routine keeps running while
    // asleep, so neither needs a reset.
    if (m == nullptr || m->time_saver == nullptr || m->process_idle != nullptr)
        return;
    queueResetModule(m);
    t_module *voices[SIMPLE_SYNTH_MAX_VOICE_CALLS];
    const unsigned count = module_get_slaves(m, voices, SIMPLE_SYNTH_MAX_VOICE_CALLS);
    // The voices go in without the check made above; beginBlock tests each entry again before it
    // resets anything.
    for (unsigned i = 0; i < count; ++i)
        queueResetModule(voices[i]);
}

// At most one module a block: the newest entry whose module still sleeps; entries whose module
// woke meanwhile (or that idle instead) are dropped on the way.
void SimpleSynth::beginBlock(t_midi_bus *, t_output_pair *, int)
{
    started = true;
    if (!timeSaversOn())
        return;
    while (!resetQueue.empty())
    {
        // Taken from the back, a master queued with voices A, B and C is reset after them: C, B,
        // A, then the master, over four blocks if they stay asleep.
        t_module *m = resetQueue.back();
        resetQueue.pop_back();
        if (m->time_saver != nullptr && !m->time_saver->awake && m->process_idle == nullptr)
        {
            if (m->reset != nullptr)
                m->reset(m);
            // A sleeping module ends the search even when it has no reset routine, which bounds
            // the work of one block.
            break;
        }
    }
}

void SimpleSynth::reset()
{
    Synth::reset();
    started = false;
    if (monoUsed)
        time_saver_reset(&monoSaver);
    if (polyUsed)
        for (t_time_saver &saver : voiceSavers)
            time_saver_reset(&saver);
    // Waiting entries are discarded without counting as drops.
    resetQueue.clear();
}

void SimpleSynth::setParameterFloat(int index, int id, float value)
{
    // Queued whether the module is awake or not; beginBlock discards it if it is awake by then.
    // With savers off, the queue is not touched.
    if (timeSaversOn())
        queueReset(index);
    Synth::setParameterFloat(index, id, value);
}

void SimpleSynth::setParameterInt(int index, int id, int32_t value)
{
    if (timeSaversOn())
        queueReset(index);
    Synth::setParameterInt(index, id, value);
}

void SimpleSynth::setParameterAlt(int index, int id, float value)
{
    if (timeSaversOn())
        queueReset(index);
    Synth::setParameterAlt(index, id, value);
}

t_module *find_transport_module(t_module *module)
{
    if (module != nullptr && module->type_name != nullptr &&
        strcmp(module->type_name, "transport") == 0)
        return module;
    return nullptr;
}
