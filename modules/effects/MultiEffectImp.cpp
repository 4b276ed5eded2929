/*
 * Builds the graph in a fixed order: delay lines, input and clock, effects, selector, output, then
 * the wiring and last the presets, whose loaded values are read back as the centres of the macro
 * controls. After that, parameter changes go straight to an effect's module and its voice copy,
 * while processSubBlock reads the selector's parameter to decide which effect to run. The delay
 * lines belong to the rack and are lent to the delay modules, so they are allocated before any
 * module and released after the modules are torn down.
 */
#include "modules/effects/MultiEffectImp.h"

#include "modular/port.h"
#include "modules/control/creators.h"
#include "modules/effects/sync_ping_pong_delay.h"
#include "platform/zeroed_reservation.h"

#include <sstream>
#include <stdlib.h>
#include <string.h>

MultiEffectImp::~MultiEffectImp()
{
    freeLines();
}

// Enough for the longest delay at every rate of its class: 2^20 floats up to 24 kHz, then one
// power of two more per doubling of the rate, 2^23 above 96 kHz.
int MultiEffectImp::delayLineLengthFor(int rate)
{
    // At the top rate of a class a line holds about 43.7 s: 2^21 / 48000, and likewise 2^20 /
    // 24000. A lower rate in the same class gets more.
    if (rate <= 24000)
        return 1 << 20;
    if (rate <= 48000)
        return 1 << 21;
    return rate <= 96000 ? 1 << 22 : 1 << 23;
}

// Also runs on a rack that has no lines yet, since buildRack calls it first. The page list entries
// go before the memory they describe, so that the worker is not left with a range that has been
// released.
void MultiEffectImp::freeLines()
{
    for (int side = 0; side < 2; ++side)
    {
        page_prefault_unlist(&linesAhead[side]);
        // The size comes from lineLength, which must therefore still be the value the lines were
        // allocated with.
        zeroed_reservation_free(lines[side], (size_t)lineLength * sizeof(float));
        lines[side] = nullptr;
    }
    // Makes the next sub-block count as a change of effect, so that new lines are requested from
    // the worker again.
    lastPlayed = -1;
    written_pages_free(&linesWritten);
}

// The base class takes the modules down first, because the delays among them hold pointers into
// the lines.
void MultiEffectImp::teardown()
{
    SimpleSynth::teardown();
    freeLines();
    forgetModules();
}

// Drops the pointers without freeing anything; the modules belong to the graph.
void MultiEffectImp::forgetModules()
{
    for (Effect &e : effects)
        e = Effect{};
    input = clock = output = nullptr;
    selectorVoices[0] = selectorVoices[1] = nullptr;
}

// Null for a type out of range, which lets sendToEffect and resetEffect take any number and do
// nothing.
t_module *MultiEffectImp::effect(int type) const
{
    return type >= 0 && type < RACK_EFFECT_COUNT ? effects[type].module : nullptr;
}

t_module *MultiEffectImp::effectVoice(int type) const
{
    return type >= 0 && type < RACK_EFFECT_COUNT ? effects[type].voice : nullptr;
}

bool MultiEffectImp::isStandIn(int type) const
{
    return type >= 0 && type < RACK_EFFECT_COUNT && effects[type].standIn;
}

int MultiEffectImp::targetId(int type, int control) const
{
    if (type < 0 || type >= RACK_EFFECT_COUNT || control < 0 || control >= RACK_TARGET_COUNT ||
        effects[type].standIn)
        return 0;
    return rows[type].targets[control];
}

// Narrower than targetId: the sync target has no stored preset value.
float MultiEffectImp::presetValue(int type, int control) const
{
    if (type < 0 || type >= RACK_EFFECT_COUNT || control < 0 || control > RACK_MACRO_3)
        return 0.0f;
    return effects[type].presets[control];
}

static void send_midi_float(t_module *m, int id, float value)
{
    if (m == nullptr || m->set_parameter == nullptr)
        return;
    t_message message{};
    message.kind = MESSAGE_MIDI_FLOAT;
    message.id = id;
    message.module = m->index;
    message.value.f = value;
    m->set_parameter(m, &message);
}

void MultiEffectImp::sendToEffect(int type, int id, float midiValue)
{
    send_midi_float(effect(type), id, midiValue);
    send_midi_float(effectVoice(type), id, midiValue);
}

// Two straight lines that meet at the preset value p. With p = 40, x = 0.5 sends 20, x = 1 sends
// 40 and x = 1.5 sends 0.5 * 87 + 40 = 83.5. Controls count from 1 here but from 0 in targetId and
// presetValue.
void MultiEffectImp::setEffectParameter(int control, int type, float x)
{
    if (control < 1 || control > 3)
        return;
    const int id = targetId(type, control - 1);
    if (effect(type) == nullptr || id <= 0)
        return;
    const float p = presetValue(type, control - 1);
    sendToEffect(type, id, x <= 1.0f ? x * p : (x - 1.0f) * (127.0f - p) + p);
}

// The step number is sent as it is, with no scaling around a preset.
void MultiEffectImp::setEffectSteps(int type, int steps)
{
    const int id = targetId(type, RACK_SYNC);
    if (effect(type) != nullptr && id >= 1)
        sendToEffect(type, id, (float)steps);
}

void MultiEffectImp::resetEffect(int type)
{
    for (t_module *m : {effect(type), effectVoice(type)})
        if (m != nullptr && m->reset != nullptr)
            m->reset(m);
}

// "<type> <name> version <v>", "{", a line per "name value" pair, "}".
void MultiEffectImp::loadPreset(t_module *module, const char *head, const char *values)
{
    if (module == nullptr || head == nullptr)
        return;
    std::istringstream words(head);
    std::string type, name, version;
    words >> type >> name >> version;
    std::string text = type + " " + name + " version " + version + "\n{\n";
    std::istringstream pairs(values != nullptr ? values : "");
    for (std::string pair; std::getline(pairs, pair, ',');)
        text += pair + "\n";
    text += "}\n";
    std::istringstream in(text);
    loadModule(module->index, in, true);
}

// Creates one effect in one of three ways: a delay built on the rack's lines, a module from the
// row's creator, or a pass-through when the row has no creator. A pair effect is two mono voices,
// left in module and right in voice; the others are one stereo module and leave voice null.
bool MultiEffectImp::addEffect(int type)
{
    const RackEffect &row = rows[type];
    Effect &e = effects[type];
    const bool pair = rack_wiring_is_pair(row.wiring);
    const bool standIn = !row.lentLines && row.creator == nullptr;
    e.standIn = standIn;
    if (row.lentLines)
        e.module = addBuilt(row.name,
                            build_sync_ping_pong_delay(row.name, (float)sampleRate(), lines[0],
                                                       lines[1], lineLength, false, &linesWritten),
                            true);
    else
    {
        const module_creator creator = standIn ? create_passthrough : row.creator;
        // The pass-through must have as many channels as the module it replaces: one per voice for
        // a pair, two otherwise.
        const char *arguments = standIn ? (pair ? "1" : "2") : row.arguments;
        t_module *voices[2] = {nullptr, nullptr};
        // Set anew for each effect, since the graph keeps the polyphony the previous one asked
        // for.
        setPolyphony(pair ? 2 : 1);
        e.module = pair ? addPolyInto(voices, row.name, creator, true, arguments)
                        : add(row.name, creator, true, arguments);
        e.voice = voices[1];
        // A pair without its right voice counts as a failure.
        if (pair && e.voice == nullptr)
            e.module = nullptr;
    }
    if (e.module == nullptr)
        error = std::string("the rack's ") + row.name + " could not be created";
    return e.module != nullptr;
}

static bool wire(t_module *source, int n, t_module *destination, int m)
{
    return module_connect(source, n, destination, m) == 1;
}

static bool wire_channels(t_module *source, t_module *pair, int m)
{
    return module_connect_mono_to_poly(source, 1, 1, pair, m) == 1;
}

// Connects the inputs by the row's wiring kind, then the output to the selector. The && chains
// stop at the first connection that fails, and the build then fails with this effect's name in the
// error.
bool MultiEffectImp::wireEffect(int type)
{
    const RackEffect &row = rows[type];
    t_module *m = effects[type].module;
    bool ok = true;
    // A pass-through has no clock inputs, so its audio starts at input 1 whatever the row's wiring
    // says.
    if (effects[type].standIn)
        ok = rack_wiring_is_pair(row.wiring) ? wire_channels(input, m, 1)
                                             : wire(input, 1, m, 1) && wire(input, 2, m, 2);
    else
        switch (row.wiring)
        {
            case RACK_CLOCK_STEREO:
                ok = wire(clock, 1, m, 1) && wire(input, 1, m, 2) && wire(input, 2, m, 3);
                break;
            case RACK_CLOCK_FOUR:
                ok = wire(clock, 1, m, 1) && wire(clock, 3, m, 2) && wire(input, 1, m, 3) &&
                     wire(input, 2, m, 4);
                break;
            case RACK_STEREO:
                ok = wire(input, 1, m, 1) && wire(input, 2, m, 2);
                break;
            case RACK_CLOCK_PAIR:
                ok = module_connect_poly(clock, 1, m, 1) == 1 &&
                     module_connect_poly(clock, 3, m, 2) == 1 && wire_channels(input, m, 3);
                break;
            case RACK_AUDIO_PAIR:
                ok = wire_channels(input, m, 1);
                break;
        }
    // Effect type t plays on selector input t + 1: left voice from the left output, right voice
    // from the right one (or from the right voice).
    if (ok)
        ok = rack_wiring_is_pair(row.wiring)
                 ? module_connect_poly(m, 1, selectorVoices[0], type + 1) == 1
                 : module_connect_mono_to_poly(m, 1, 1, selectorVoices[0], type + 1) == 1;
    if (!ok)
        error = std::string("the rack's ") + row.name + " could not be wired";
    return ok;
}

// The graph frees a half-built rack's modules; nothing here may point at them after.
bool MultiEffectImp::buildContent()
{
    if (buildRack())
        return true;
    forgetModules();
    freeLines();
    return false;
}

// Returns false at the first failure with the reason in error; buildContent then clears what was
// built so far.
bool MultiEffectImp::buildRack()
{
    error.clear();
    // Must come before lineLength changes, because the old lines are released by their old length.
    freeLines();
    lineLength = delayLineLengthFor(sampleRate());
    // Untouched until a delay plays: only the pages the running delay writes take memory.
    for (float *&line : lines)
        line = (float *)zeroed_reservation_alloc((size_t)lineLength * sizeof(float));
    if (lines[0] == nullptr || lines[1] == nullptr ||
        !written_pages_init(&linesWritten, (size_t)lineLength))
    {
        error = "no memory for the rack's delay lines";
        freeLines();
        return false;
    }
    for (int side = 0; side < 2; ++side)
        page_prefault_list(&linesAhead[side], lines[side], (size_t)lineLength * sizeof(float));
    input = add("AudioIn", create_stereo_audio_in, false, nullptr);
    clock = add("Clock", create_transport, true, nullptr);
    if (input == nullptr || clock == nullptr)
    {
        error = "the rack's input or clock could not be created";
        return false;
    }
    for (int type : rackCreationOrder)
        if (!addEffect(type))
            return false;
    // The last effect may have left the polyphony at 1, and the selector needs a voice for each
    // side.
    setPolyphony(2);
    const std::string count = std::to_string(RACK_EFFECT_COUNT);
    selectorVoices[0] =
        addPolyInto(selectorVoices, "Selector", create_selector, true, count.c_str());
    output = add("AudioOut", create_stereo_audio_out, false, nullptr);
    if (selectorVoices[0] == nullptr || selectorVoices[1] == nullptr || output == nullptr)
    {
        error = "the rack's selector or output could not be created";
        return false;
    }
    for (int type = 0; type < RACK_EFFECT_COUNT; ++type)
        if (!wireEffect(type))
            return false;
    if (module_connect_poly_to_mono(selectorVoices[0], 1, output, 1, 1) != 1)
    {
        error = "the rack's output could not be wired";
        return false;
    }

    loadPreset(clock, rackClockPresetHead, rackClockPresetValues);
    for (int type : rackPresetOrder)
        if (!effects[type].standIn)
            loadPreset(effects[type].module, rows[type].presetHead, rows[type].presetValues);
    // Has to follow the preset loading, as these values become the middle position of the macros.
    // A control without a parameter stores 0.
    for (int type = 0; type < RACK_EFFECT_COUNT; ++type)
        for (int control = RACK_MACRO_1; control <= RACK_MACRO_3; ++control)
        {
            const int id = targetId(type, control);
            effects[type].presets[control] =
                id > 0 ? parameterValue(effects[type].module->index, id) : 0.0f;
        }
    return true;
}

static void run(t_module *m, int n)
{
    if (m != nullptr && m->process != nullptr)
        m->process(m, n);
}

// Only the input, the clock, the selected effect, the selector and the output run.
bool MultiEffectImp::processSubBlock(int numFrames)
{
    // Nothing to run before a successful build or after teardown.
    if (selectorVoices[0] == nullptr)
        return true;
    // The selector's own parameter is the one record of the choice, so a change sent to it takes
    // effect at the next sub-block. A number out of range plays effect 0.
    int type = (int)parameterValue(selectorVoices[0]->index, 1);
    if (type < 0 || type >= RACK_EFFECT_COUNT)
        type = 0;
    // A delay that starts to play would otherwise fault in each page of the lines it reaches.
    if (type != lastPlayed)
    {
        // Remembering the type keeps the request to one per switch instead of one per sub-block.
        lastPlayed = type;
        if (rows[type].lentLines)
            for (t_page_prefault &line : linesAhead)
                page_prefault_request(&line);
    }
    // The order follows the signal: each module reads what the ones before it wrote in this
    // sub-block. The voice is null for a one-module effect and is then passed over.
    run(input, numFrames);
    run(clock, numFrames);
    run(effects[type].module, numFrames);
    run(effects[type].voice, numFrames);
    run(selectorVoices[0], numFrames);
    run(selectorVoices[1], numFrames);
    run(output, numFrames);
    return true;
}
