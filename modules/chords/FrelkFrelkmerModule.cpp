/*
 * Turns request controllers on channel index 6 into per-string plucks, mutes and bass notes on
 * output 1, and passes on other input unless a route claims it. process reads the links first,
 * because they set the mode flags for the block, then walks the events in time order. Requests go
 * to trigger; the rest update the modulation sources, the per-string note record and the held
 * keyswitches. String choice and bass handling read that record, so a request sees just the notes
 * that came before it. Event times are sample offsets, while pluck spacing is kept in seconds from
 * blockStart, which advances last.
 */
#include "modules/chords/FrelkFrelkmerModule.h"

#include "modular/MidiEventList.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/Frelk2ChordDetectorModule.h"
#include "modules/chords/FrelkChordDetectorModule.h"
#include "modules/dsp/fast_exp2.h"

#include <algorithm>
#include <string.h>

namespace
{
// Twice this value still fits in a float, so the width of a range from -kBig to kBig stays finite.
constexpr float kBig = 1.7e38f;
// Controller status on channel index 6: requests arrive under it, and plucks, mutes and reports
// leave under it.
constexpr int kTriggerStatus = 0xB6;
constexpr int kNotesChordMode = 6;

// A route's type or target as an integer: truncated, with the open range held to values whose
// conversion is defined; no number counts as 0.
int routeNumber(float x)
{
    // Only NaN differs from itself. It has to be caught here, as converting it to int is
    // undefined.
    if (!(x == x))
        return 0;
    return (int)std::max(-1.0e9f, std::min(x, 1.0e9f));
}

// The MIDI value of a linked module's parameter, read through its own record; -1 when it has
// none.
int linkedMidiValue(t_module *m, int id)
{
    t_message reply{};
    // The reply counts only when the module has a reader, reports success with 0, and gives a MIDI
    // float that is not NaN.
    if (m->get_parameter == nullptr || m->get_parameter(m, id, &reply) != 0 ||
        reply.kind != MESSAGE_MIDI_FLOAT || !(reply.value.f == reply.value.f))
        return -1;
    return (int)std::max(-1.0f, std::min(reply.value.f, 127.0f));
}
} // namespace

void FrelkFrelkmerModule::setup(std::istream &)
{
    for (int s = 0; s < kStringCount; ++s)
    {
        // hasNoteFlags says the input holds a note on the string, sounding says the output does.
        // The two part when a bass note is moved or replaced for a pluck.
        hasNoteFlags[s] = sounding[s] = false;
        notes[s] = 60;
        // Mutes start as on without a controller being sent, so the first unmuted stroke or pluck
        // does send its release through setMute.
        mutes[s] = true;
    }
    bassA = bassB = 5;
    altBassNote = 0;
    bassSwap = palm = bassExclusion = altRange = pluckMute = pluckPalm = false;
    firstDetector = secondDetector = nullptr;
    memset(channel8, 0, sizeof channel8);
    std::fill(std::begin(sources), std::end(sources), 0.0f);
    baseTime = 0.0f;
    lastSinglePluck = blockStart = 0.0;

    speed.init(speedId, 0.0f, 1.0f, 0.5f, "frelk_speed", 2);
    addParameter(&speed, 0);
    veloMod.init(veloModId, -3.0f, 3.0f, 0.0f, "frelk_velo_mod", 1);
    addParameter(&veloMod, 0);
    // The second generation has no stroke range settings.
    if (!secondGeneration)
        declareRangeParameters();
    strokeType.init(typeId, 0, "frelk_type", "Mechanical", "Natural");
    addParameter(&strokeType, 0);
    centerDown.init(centerDownId, "gaussian_center_down", 4.0f, -kBig, kBig);
    deviationDown.init(deviationDownId, "gaussian_standard_deviation_down", 1.0f, 0.0001f, kBig);
    deviationDownMod.init(deviationDownModId, "gaussian_standard_deviation_down_mod", 2.0f, 0.0f,
                          kBig);
    centerUp.init(centerUpId, "gaussian_center_up", 4.0f, -kBig, kBig);
    deviationUp.init(deviationUpId, "gaussian_standard_deviation_up", 1.0f, 0.0001f, kBig);
    deviationUpMod.init(deviationUpModId, "gaussian_standard_deviation_up_mod", 2.0f, 0.0f, kBig);
    route1Type.init(route1TypeId, "mod_ctrl_1_type", 0.0f, -kBig, kBig);
    route1Target.init(route1TargetId, "mod_ctrl_1_target", 0.0f, -kBig, kBig);
    route2Type.init(route2TypeId, "mod_ctrl_2_type", 0.0f, -kBig, kBig);
    route2Target.init(route2TargetId, "mod_ctrl_2_target", 0.0f, -kBig, kBig);
    for (DirectParameter *p :
         {&centerDown, &deviationDown, &deviationDownMod, &centerUp, &deviationUp, &deviationUpMod,
          &route1Type, &route1Target, &route2Type, &route2Target})
        addParameter(p, 0);
    setAllPortsEventPorts();
}

void FrelkFrelkmerModule::declareRangeParameters()
{
    from.init(fromId, 0, "frelk_from", "From 6", "From 5", "From 4", "From 3");
    addParameter(&from, 0);
    to.init(toId, 3, "frelk_to", "To 4", "To 3", "To 2", "To 1");
    addParameter(&to, 0);
    altFrom.init(altFromId, 0, "alt_frelk_from", "From 6", "From 5", "From 4", "From 3");
    addParameter(&altFrom, 0);
    altTo.init(altToId, 3, "alt_frelk_to", "To 4", "To 3", "To 2", "To 1");
    addParameter(&altTo, 0);
    rangeVeloMod.init(rangeVeloModId, 0.0f, 1.0f, 0.0f, "frelk_range_velo_mod", 2);
    addParameter(&rangeVeloMod, 0);
    altRangeReport.init(altRangeReportId, 0.0f, 1.0f, 0.0f, nullptr, 0);
    addParameter(&altRangeReport, 1 | 4 | 0x10);
}

// The shared setup leaves these three fields alone, so a type that does not call this keeps the
// defaults: classic, counting, no short stroke.
void FrelkFrelkmerModule::setStyle(bool classic, Picking newPicking, bool shortStrokeAndPluckStates)
{
    classicStyle = classic;
    picking = newPicking;
    shortStroke = shortStrokeAndPluckStates;
}

void FrelkFrelkmerModule::reactToSpeedAndRoutes(int id, intptr_t how)
{
    // Held keyswitches can override the speed, so the step time is recomputed from both instead of
    // being taken from the parameter alone.
    if (id == speedId)
        computeBaseTime();
    else if (id == route1TypeId || id == route2TypeId)
        resetRouteSources(how != 0);
}

void FrelkFrelkmerModule::parameterChanged(int id, intptr_t how)
{
    reactToSpeedAndRoutes(id, how);
    if (id == fromId || id == toId)
        fixFromTo(from, to, id == fromId);
    else if (id == altFromId || id == altToId)
        fixFromTo(altFrom, altTo, id == altFromId);
}

// "From 3" with "To 4" would leave no range: the parameter just changed moves off it.
void FrelkFrelkmerModule::fixFromTo(Parameter_T<LinearDriver, ParameterIntValue> &fromParameter,
                                    Parameter_T<LinearDriver, ParameterIntValue> &toParameter,
                                    bool fromChanged)
{
    // Index 3 is "From 3" and index 0 is "To 4". If "from" was changed it goes back to 2, "From
    // 4", giving 4 to 4; otherwise "to" goes to 1, "To 3", giving 3 to 3.
    if (fromParameter.getMidiValue() != 3 || toParameter.getMidiValue() != 0)
        return;
    Parameter_T<LinearDriver, ParameterIntValue> &moved = fromChanged ? fromParameter : toParameter;
    moved.updateMidiValue(fromChanged ? 2 : 1);
    notifyParameter(&moved);
}

void FrelkFrelkmerModule::resetRouteSources(bool send)
{
    // Wheel, pressure and controller 1 return to rest, so a newly chosen route does not start from
    // an old position. Sources 4 to 7 keep their values.
    sources[1] = sources[2] = sources[3] = 0.0f;
    // The list is fetched here because the member out is set by process and this can run from a
    // parameter change.
    MidiEventList *list = midiOutput(1);
    if (!send || list == nullptr)
        return;
    list->add(0, 0xD6, 0, 0);
    // Data bytes 0 and 64 make 64 * 128 = 8192, the wheel's centre.
    list->add(0, 0xE6, 0, 64);
    list->add(0, kTriggerStatus, 1, 0);
}

// Returns 1 when the pointer was taken as a link and 0 otherwise. The module must belong to the
// same graph as the owner, which is what lets readLinks later notice that it has left.
int FrelkFrelkmerModule::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_POINTER)
        return 0;
    t_module *m = static_cast<t_module *>(setup_read_pointer(args));
    if (m == nullptr || owner == nullptr || m->type_name == nullptr ||
        !module_graph_holds(owner, m))
        return 0;
    // A detector is linked only when its class made it under its own type name; the second
    // generation links only a second-generation detector.
    if (Frelk2ChordDetectorModule::linked(owner, m) != nullptr)
    {
        secondDetector = m;
        return 1;
    }
    // Comparing the process function as well as the name matters: a module with the same type name
    // but another class behind it would not have the parameters read from it later.
    if (!secondGeneration && strcmp(m->type_name, FrelkChordDetectorModule::typeName) == 0 &&
        m->process == standard_module_process<FrelkChordDetectorModule>)
    {
        firstDetector = m;
        return 1;
    }
    return 0;
}

// A link to a module that has left the graph is dropped before it is read.
void FrelkFrelkmerModule::readLinks()
{
    if (firstDetector != nullptr && !module_graph_holds(owner, firstDetector))
        firstDetector = nullptr;
    if (secondDetector != nullptr && !module_graph_holds(owner, secondDetector))
        secondDetector = nullptr;
    // -1 stands for no second detector as well as for one whose mode can't be read. With a
    // detector present, -1 counts as not 0, so guitarist becomes true and the routes stay active.
    const int playing =
        secondDetector != nullptr
            ? linkedMidiValue(secondDetector, Frelk2ChordDetectorModule::playingModeId)
            : -1;
    directNote = (firstDetector != nullptr &&
                  linkedMidiValue(firstDetector, FrelkChordDetectorModule::chordModeId) ==
                      kNotesChordMode) ||
                 (secondDetector != nullptr && playing == 0);
    guitarist = secondDetector != nullptr && playing != 0;
    routesActive = !(secondDetector != nullptr && playing == 0);
}

// Sums the routes aimed at one slot. Slots are odd numbers covering a pair of targets: 1 and 2
// give slot 1, 3 and 4 give slot 3. The even target of a pair subtracts its source, so two routes
// can add up or cancel out.
float FrelkFrelkmerModule::modulation(int slot) const
{
    if (!routesActive)
        return 0.0f;
    float m = 0.0f;
    const DirectParameter *routes[2][2] = {{&route1Type, &route1Target},
                                           {&route2Type, &route2Target}};
    for (const auto &route : routes)
    {
        const int type = routeNumber(route[0]->value);
        const int target = routeNumber(route[1]->value);
        // The type indexes sources, so it must be within 1 to 7 before the lookup below. Type 0,
        // the default, leaves a route idle.
        if (type < 1 || type > 7 || target < 1 || ((target - 1) | 1) != slot)
            continue;
        m += target % 2 == 0 ? -sources[type] : sources[type];
    }
    return m;
}

// Moves the velocity by a share of the room left towards 1 or 127. For u = 100, a modulation of
// -0.5 gives 100 - 49 = 51 and 0.5 gives 100 + 13 = 113.
int FrelkFrelkmerModule::modulatedVelocity(int u) const
{
    const float m = modulation(1);
    int result = u;
    if (m < 0.0f)
        result = u + (int)((float)(u - 1) * m);
    else if (m > 0.0f)
        result = u + (int)((float)(127 - u) * m);
    // Two routes together can go beyond -1 or 1, so the result is held in range. The lower limit
    // is 1, which keeps a pluck from turning into velocity 0.
    return std::max(1, std::min(result, 127));
}

void FrelkFrelkmerModule::updateSources(const t_midi_event &e)
{
    constexpr float kPerStep = 0.007874016f; // 1 / 127
    switch (e.status & 0xF0)
    {
        case 0xE0:
        {
            // The 14-bit wheel value is centred to -8192..8191. The sides are unequal, so each has
            // its own factor, 1/8192 or 1/8191, and both ends reach full scale.
            const int w = e.data2 * 128 + e.data1 - 8192;
            sources[1] = w < 0 ? (float)w * (1.0f / 8192.0f) : (float)w * 0.00012208521f;
            break;
        }
        case 0xD0:
            sources[2] = e.data1 * kPerStep;
            break;
        case 0xB0:
        {
            // The position in this table gives the source: controller 1 feeds source 3, and
            // controller 11 feeds source 7.
            static const int kControllers[] = {1, 2, 4, 7, 11};
            for (int i = 0; i < 5; ++i)
                if (e.data1 == kControllers[i])
                    sources[3 + i] = e.data2 * kPerStep;
            break;
        }
        default:
            break;
    }
}

// With guitarist set, controller 1 is held back whatever the routes are, while pressure and wheel
// are held back only if a route uses them. Held-back events still reach updateSources.
bool FrelkFrelkmerModule::withheld(const t_midi_event &e) const
{
    if (!guitarist)
        return false;
    const int kind = e.status & 0xF0;
    const int type1 = routeNumber(route1Type.value), type2 = routeNumber(route2Type.value);
    return (kind == 0xB0 && e.data1 == 1) || (kind == 0xD0 && (type1 == 2 || type2 == 2)) ||
           (kind == 0xE0 && (type1 == 1 || type2 == 1));
}

// The highest held slot from 9 down to 5 decides. Slots 9, 8 and 7 only raise the speed to a
// minimum, 6 confines it to 0.4..0.5, and 5 replaces it with 0.2.
void FrelkFrelkmerModule::computeBaseTime()
{
    float s = speed.getValue();
    if (held(9))
        s = std::max(s, 0.8f);
    else if (held(8))
        s = std::max(s, 0.65f);
    else if (held(7))
        s = std::max(s, 0.5f);
    else if (held(6))
        s = std::max(0.4f, std::min(s, 0.5f));
    else if (held(5))
        s = 0.2f;
    const float slow = 1.0f - s;
    // Seconds between neighbouring strings. The cube makes the step shrink quickly with speed: 0.5
    // gives 0.0125 s, 0.2 gives 0.0512 s, and 1 gives 0.
    baseTime = 0.1f * slow * slow * slow;
}

float FrelkFrelkmerModule::stringStep() const
{
    // Modulation is applied on each call rather than stored in baseTime, so a wheel or pressure
    // change affects the next stroke without another computeBaseTime.
    return baseTime / fast_exp2(modulation(3));
}

void FrelkFrelkmerModule::process(int numFrames)
{
    MidiEventList *in = midiInput(1);
    out = midiOutput(1);
    if (out == nullptr)
        return;
    readLinks();
    const uint32_t n = numFrames > 0 ? (uint32_t)numFrames : 0u;
    const int64_t count = in != nullptr ? in->size() : 0;
    for (int64_t i = 0; i < count; ++i)
    {
        const t_midi_event e = in->eventAt(i);
        // Stopping here relies on the input being sorted by time.
        if (e.time >= n)
            break;
        const int channel = midi_event_channel(&e);
        const bool controller = (e.status & 0xF0) == 0xB0;
        if (channel == 6 && controller && e.data1 >= 16)
        {
            // Requests are consumed: they reach the output only where trigger inserts them again,
            // and they do not change the sources.
            trigger(e);
            continue;
        }
        if (!withheld(e))
            out->insert(e);
        updateSources(e);
        if (channel >= 0 && channel < kStringCount)
            trackStringNote(channel, e);
        else if (channel == 7)
        {
            const int changed = trackChannel8Notes(channel8, e);
            // Slots 5 to 9 are the ones computeBaseTime reads. Clearing several at once may
            // include them, so that recomputes too.
            if ((changed >= 5 && changed <= 9) || changed == kKeyswitchSeveralCleared)
                computeBaseTime();
        }
    }
    // Merging waits until the loop is done because it compares plucks across the whole output
    // list.
    if (secondGeneration)
        mergePlucks();
    // This must follow the events, as singlePluck adds their offsets to the start of the current
    // block.
    blockStart += (double)n / (double)sampleRate;
}

// Plucks of one string closer than 80 ms become one, at the later time with the louder velocity;
// the plucks still pending from earlier blocks take part.
void FrelkFrelkmerModule::mergePlucks()
{
    // At 44100 samples per second this is 3528 samples. Plucks exactly that far apart both stay.
    const int64_t d = (int64_t)((double)sampleRate * 0.08);
    struct Kept
    {
        int64_t time;
        int64_t index; // -1: none
    };
    Kept kept[kStringCount];
    for (Kept &k : kept)
        k = {-d - 1, -1};
    for (int64_t i = 0; i < out->size(); ++i)
    {
        const t_midi_event &e = out->eventAt(i);
        if (e.status != kTriggerStatus || e.data1 < 30 || e.data1 > 35)
            continue;
        const int s = e.data1 - 30;
        const int64_t u = e.time;
        if (kept[s].index < 0 || u - kept[s].time >= d)
        {
            kept[s] = {u, i};
            continue;
        }
        const int64_t removed = kept[s].index;
        // The velocity is copied before the removal, since the entry is gone afterwards.
        const uint8_t earlier = out->eventAt(removed).data2;
        out->removeAt(removed);
        // Removing the earlier entry shifts the current one down by one place, so i must follow it
        // before at(i) is used.
        --i;
        t_midi_event &later = out->at(i);
        later.data2 = std::max(later.data2, earlier);
        // Indices kept for other strings that lie behind the removed entry shift as well; without
        // this a later merge would remove the wrong event.
        for (Kept &k : kept)
            if (k.index > removed)
                --k.index;
        // The pair is closed: a third pluck starts a new comparison instead of merging with the
        // result.
        kept[s] = {-d - 1, -1};
    }
}

void FrelkFrelkmerModule::sendController(uint32_t t, int controller, int value)
{
    out->add(t, kTriggerStatus, (uint8_t)controller, (uint8_t)value);
}

void FrelkFrelkmerModule::sendNote(uint32_t t, int s, int note, int velocity)
{
    out->add(t, (uint8_t)(0x90 + s), (uint8_t)note, (uint8_t)velocity);
}

void FrelkFrelkmerModule::setMute(uint32_t t, int s, bool on)
{
    // Sending only on a change keeps the output free of repeats, and makes mutes[] the record of
    // the last state sent.
    if (mutes[s] == on)
        return;
    mutes[s] = on;
    sendController(t, 38 + s, on ? 1 : 0);
}

void FrelkFrelkmerModule::setAllMutes(uint32_t t, bool on)
{
    for (int s = 0; s < kStringCount; ++s)
        setMute(t, s, on);
}

void FrelkFrelkmerModule::setPalm(uint32_t t, bool on)
{
    if (palm == on)
        return;
    palm = on;
    sendController(t, 36, on ? 1 : 0);
}

// Strokes set mutes and palm for themselves, so a pluck first brings its string back to the states
// chosen by controllers 57 and 58.
void FrelkFrelkmerModule::align(uint32_t t, int s)
{
    setMute(t, s, pluckMute);
    setPalm(t, pluckPalm);
}

void FrelkFrelkmerModule::trigger(const t_midi_event &e)
{
    const uint32_t t = e.time;
    const int c = e.data1, v = e.data2;
    const float x = stringStep();
    switch (c)
    {
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            // Strokes come in down/up pairs, even and odd: 16 and 17 are open, 18 and 19 use the
            // palm, 20 and 21 are muted. Controller 19, for example, lifts the mutes, sets the
            // palm and strokes up. The states are sent before the stroke's own events.
            setAllMutes(t, c >= 20);
            setPalm(t, c == 18 || c == 19);
            if (c % 2 == 0)
                strokeDown(t, x, v, bassExclusion, c);
            else
                strokeUp(t, x, v, bassExclusion, c);
            break;
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
            singlePluck(t, c, v);
            break;
        case 29:
            setAllMutes(t, true);
            setPalm(t, false);
            break;
        case 51:
            setBassStrings(t, v);
            break;
        case 52:
            setBassNote(t, v);
            break;
        case 54:
            cancelPlucks(t);
            break;
        case 55:
            bassExclusion = v != 0;
            break;
        case 56:
            // The second generation declares no range report, so it hands this controller on
            // instead of storing it.
            if (secondGeneration)
            {
                out->insert(e);
                break;
            }
            altRange = v != 0;
            // Listeners are told only when the reported value really changes.
            if (altRangeReport.getMidiValue() != (altRange ? 1 : 0))
            {
                altRangeReport.updateMidiValue(altRange ? 1 : 0);
                notifyParameter(&altRangeReport);
            }
            break;
        case 57:
            if (shortStroke || secondGeneration)
                pluckMute = v != 0;
            break;
        case 58:
            if (shortStroke || secondGeneration)
                pluckPalm = v != 0;
            break;
        default:
            // Controllers 30 to 35 and 44 to 49 each address a string, whose mute state must be in
            // place before the event itself is passed on.
            if (c >= 30 && c <= 35)
                align(t, c - 30);
            else if (c >= 44 && c <= 49)
                align(t, c - 44);
            out->insert(e);
            break;
    }
}

void FrelkFrelkmerModule::singlePluck(uint32_t t, int controller, int v)
{
    // Single plucks stay at least one string step apart, on the clock of the block starts.
    double now = blockStart + (double)t / (double)sampleRate;
    const double earliest = lastSinglePluck + (double)stringStep();
    uint32_t at = t;
    if (now < earliest)
    {
        // earliest lies after now, and now is not before blockStart, so the offset is not
        // negative. It may fall beyond this block. With a step of 0.0125 s and the last pluck at
        // 1.000 s, a request at 1.005 s moves to 1.0125 s.
        at = (uint32_t)((double)sampleRate * (earliest - blockStart));
        now = earliest;
    }
    // The moved time is stored, so a burst of requests queues up one step apart.
    lastSinglePluck = now;
    const int u = modulatedVelocity(v);
    const int s = chooseString(controller);
    if ((controller == 22 || controller == 23) && !directNote && secondGeneration)
        pluckBassString2(at, controller, u);
    else if ((controller == 22 || controller == 23) && !directNote)
        pluckBassString(at, s, u);
    else
        pluckString(at, s, u);
    // The chosen string is reported at the time of the request, even if the pluck itself was moved
    // later.
    sendController(t, 53, s);
}

int FrelkFrelkmerModule::firstWithNote(std::initializer_list<int> order, int fallback) const
{
    for (int s : order)
        if (hasNote(s))
            return s;
    return fallback;
}

// Lists the strings with notes from lowest to highest pitch and returns the one at index. An index
// past the end gives the highest pitch.
int FrelkFrelkmerModule::pitchOrderEntry(int index, int fallback) const
{
    int order[kStringCount];
    int count = 0;
    for (int s = 0; s < kStringCount; ++s)
    {
        if (!hasNote(s))
            continue;
        bool repeated = false;
        for (int i = 0; i < count; ++i)
            repeated = repeated || notes[order[i]] == notes[s];
        // Of strings sharing a pitch, the lowest-numbered one stands for them, so neighbouring
        // indices give different pitches.
        if (!repeated)
            order[count++] = s;
    }
    if (count == 0)
        return fallback;
    std::stable_sort(order, order + count, [this](int a, int b) { return notes[a] < notes[b]; });
    return order[std::min(index, count - 1)];
}

int FrelkFrelkmerModule::chooseString(int controller) const
{
    const bool bass = hasNote(4) || hasNote(5);
    // Controllers 24 to 28 become fingers 4 to 0. For 22 and 23 the value is not used, as they
    // return before a table is read.
    const int finger = 28 - controller;
    const auto directTable = [&]()
    {
        switch (finger)
        {
            case 4:
                return firstWithNote({4, 3, 2, 1, 0}, hasNote(5) ? 5 : 3);
            case 3:
                return bass ? firstWithNote({3, 2, 1, 0}, hasNote(4) ? 4 : 5)
                            : firstWithNote({2, 1, 0, 3}, 2);
            case 2:
                return bass ? firstWithNote({2, 1, 0, 3, 4, 5}, 2) : firstWithNote({1, 0, 2, 3}, 1);
            case 1:
                return bass ? firstWithNote({1, 0, 2, 3, 4, 5}, 1) : firstWithNote({0, 1, 2, 3}, 0);
            default:
                return firstWithNote({0, 1, 2, 3, 4}, hasNote(5) ? 5 : 0);
        }
    };
    // Both bass controllers take the highest-numbered string with a note here, or string 4 if none
    // has one.
    if (secondGeneration && directNote && (controller == 22 || controller == 23))
    {
        for (int s = kStringCount - 1; s >= 0; --s)
            if (hasNote(s))
                return s;
        return 4;
    }
    if (secondGeneration && controller >= 24)
        return directTable();
    if (directNote)
    {
        if (controller == 22)
            return pitchOrderEntry(0, 5);
        if (controller == 23)
            return shortStroke ? pitchOrderEntry(0, 5) : pitchOrderEntry(1, 4);
        return directTable();
    }
    if (controller == 22)
        return bassA;
    if (controller == 23)
        return bassB;
    switch (picking)
    {
        case Picking::counting:
            return pickString(finger);
        case Picking::pitchOrder:
            // Finger 4 takes index 1 and finger 0 index 5, which leaves index 0, the lowest pitch,
            // to the bass controllers.
            return pitchOrderEntry(5 - finger, finger);
        case Picking::fixedTables:
            break;
    }
    // Unlike the direct table, these rows ignore whether strings 4 or 5 hold notes. With notes on
    // strings 0 to 3 only, finger 3 gets string 3 here but string 2 from the direct table. Finger
    // 0 shares the direct row.
    switch (finger)
    {
        case 4:
            return firstWithNote({4, 3, 2, 1, 0}, hasNote(5) ? 5 : 4);
        case 3:
            return firstWithNote({3, 2, 1, 0}, hasNote(4) ? 4 : hasNote(5) ? 5 : 3);
        case 2:
            return firstWithNote({2, 1, 0, 3, 4, 5}, 2);
        case 1:
            return firstWithNote({1, 0, 2, 3, 4, 5}, 1);
        default:
            return directTable();
    }
}

// Chooses by how many strings hold notes. lo is the lowest-numbered of them among 0 to 4, or 5 if
// there is none, and hi is the highest-numbered.
int FrelkFrelkmerModule::pickString(int k) const
{
    const int n = noteCount();
    int lo = 5, hi = 0;
    for (int s = 4; s >= 0; --s)
        if (hasNote(s))
            lo = s;
    for (int s = 0; s < kStringCount; ++s)
        if (hasNote(s))
            hi = s;
    // The (4 - k)-th string with a note walking down from `start`, or the last one found.
    const auto walkDown = [&](int start, int stop, int skip, int fallback)
    {
        int found = 0, last = fallback;
        for (int s = start; s >= stop; --s)
        {
            if (s == skip || !hasNote(s))
                continue;
            last = s;
            if (++found == 4 - k)
                return s;
        }
        return last;
    };
    switch (n)
    {
        case 0:
        case 6:
            return k;
        case 1:
            return hi;
        case 2:
            return lo;
        case 3:
            if (k < 3)
                return lo;
            // Three notes: lo and hi are the outer strings, so the first hit between them is the
            // middle one, used by fingers 3 and 4.
            for (int s = lo + 1; s < hi; ++s)
                if (hasNote(s))
                    return s;
            return bassA;
        case 4:
            // With notes on strings 4, 3, 2 and 1, fingers 4 to 1 take those strings in turn, and
            // finger 0 runs out and stays on string 1.
            return k == 4 ? hi : walkDown(hi - 1, lo, -1, lo);
        default:
            break;
    }
    if (!hasNote(5) || !hasNote(4))
        return k;
    // Only string 0 is empty, so with bassB elsewhere than 4 the fingers shift up by one: 0 takes
    // string 1 and 4 takes string 5. With bassB on 4, only finger 0 moves.
    if (!hasNote(0))
        return bassB != 4 ? k + 1 : (k == 0 ? 1 : k);
    // One of strings 1 to 3 is empty, and bassB is passed over. With string 2 empty and bassB 5,
    // fingers 4 to 0 take strings 5, 4, 3, 1 and 0.
    return k == 4 ? 5 : walkDown(4, 0, bassB, 5);
}

void FrelkFrelkmerModule::pluckString(uint32_t t, int s, int u)
{
    align(t, s);
    sendController(t, 30 + s, u);
}

void FrelkFrelkmerModule::moveBassNote(uint32_t t, int fromString, int toString)
{
    // Velocity 0 ends the old note before the new one starts. hasNoteFlags stays as it is, so
    // setBassStrings can later restore the sounding notes from it.
    sendNote(t, fromString, notes[fromString], 0);
    sounding[fromString] = false;
    sendNote(t, toString, notes[toString], 64);
    sounding[toString] = true;
}

void FrelkFrelkmerModule::pluckBassString(uint32_t t, int b, int u)
{
    if (b == bassA)
    {
        if (bassSwap && sounding[bassB])
            moveBassNote(t, bassB, bassA);
    }
    else if (bassSwap && sounding[bassA])
        moveBassNote(t, bassA, bassB);
    else if (!classicStyle)
    {
        // bassB takes the alternate note only while bassA sounds; otherwise velocity 0 releases
        // it. notes[bassB] is not updated, which is why trackStringNote accepts altBassNote as a
        // release too.
        sendNote(t, bassB, altBassNote, sounding[bassA] ? 64 : 0);
        sounding[bassB] = sounding[bassA];
    }
    pluckString(t, b, u);
}

// Controller 22 plucks bass string A, 23 bass string B after giving it the alternate bass note
// (as 22 does when both are one string).
void FrelkFrelkmerModule::pluckBassString2(uint32_t t, int controller, int u)
{
    if (controller == 23 || bassA == bassB)
    {
        sendNote(t, bassB, altBassNote, sounding[bassA] ? 64 : 0);
        sounding[bassB] = sounding[bassA];
    }
    pluckString(t, controller == 22 ? bassA : bassB, u);
}

// In the second generation the note recorded for bassB is also ended and replaced. The new one is
// not started here: the next alternate pluck does that.
void FrelkFrelkmerModule::setBassNote(uint32_t t, int v)
{
    altBassNote = (uint8_t)v;
    if (!secondGeneration || v == notes[bassB])
        return;
    sendNote(t, bassB, notes[bassB], 0);
    notes[bassB] = (uint8_t)v;
}

void FrelkFrelkmerModule::setBassStrings(uint32_t t, int v)
{
    if (secondGeneration)
    {
        const int low = v & 15, high = v >> 4;
        if (low == bassA && high == bassB)
            return;
        // The old bassB drops out of both roles, so its alternate note is ended now, while bassB
        // and altBassNote still describe it.
        if (high != bassB && low != bassB)
            sendNote(t, bassB, altBassNote, 0);
    }
    // The low four bits name bassA and the high ones bassB, both limited to string 5. The value 69
    // is 4 * 16 + 5, so bassA becomes 5 and bassB 4.
    bassA = (uint8_t)std::min(v & 15, 5);
    bassB = (uint8_t)std::min(v >> 4, 5);
    // Moving the note between the bass strings makes sense only when exactly one of them holds
    // one.
    bassSwap = classicStyle && hasNote(bassA) != hasNote(bassB);
    // Brings the output back in line with the input's notes, undoing earlier moves: notes without
    // a holder end, and held but silent ones restart at velocity 64.
    for (int s = 0; s < kStringCount; ++s)
    {
        if (sounding[s] && !hasNote(s))
        {
            sendNote(t, s, notes[s], 0);
            sounding[s] = false;
        }
        else if (hasNote(s) && !sounding[s])
        {
            sendNote(t, s, notes[s], 64);
            sounding[s] = true;
        }
    }
}

void FrelkFrelkmerModule::cancelPlucks(uint32_t t)
{
    // Going backwards keeps a removal from shifting entries not yet visited. Events at t itself
    // stay.
    for (int64_t i = out->size() - 1; i >= 0; --i)
    {
        const t_midi_event &e = out->eventAt(i);
        if (e.time > t && e.data1 >= 30 && e.data1 <= 35)
            out->removeAt(i);
    }
}

void FrelkFrelkmerModule::trackStringNote(int s, const t_midi_event &e)
{
    const int kind = e.status & 0xF0;
    if (kind == 0x90 && e.data2 > 0)
    {
        hasNoteFlags[s] = sounding[s] = true;
        notes[s] = e.data1;
    }
    else if (kind == 0x80 || kind == 0x90)
    {
        const bool alternateBass = !secondGeneration && s == bassB && e.data1 == altBassNote;
        // A late release of an older note must not clear the string: after 60 on, 62 on, 60 off,
        // the string still holds 62.
        if (e.data1 != notes[s] && !alternateBass)
            return;
        hasNoteFlags[s] = sounding[s] = false;
        // bassA's note may be sounding on bassB after a move, and the input sends no release
        // there, so it is ended here.
        if (s == bassA && bassSwap && sounding[bassB])
        {
            sounding[bassB] = false;
            sendNote(e.time, bassB, notes[bassB], 0);
        }
    }
    else if (kind == 0xB0 && (e.data1 == 123 || e.data1 == 120))
        for (int string = 0; string < kStringCount; ++string)
            hasNoteFlags[string] = sounding[string] = false;
}

int FrelkFrelkmerModule::noteCount() const
{
    int n = 0;
    for (bool has : hasNoteFlags)
        n += has ? 1 : 0;
    return n;
}

void FrelkFrelkmerModuleHT4::setup(std::istream &args)
{
    FrelkFrelkmerModule::setup(args);
    setStyle(false, Picking::counting, false);
}

void FrelkFrelkmerModuleHT4::parameterChanged(int id, intptr_t how)
{
    // The from/to correction of the base type is left out, so these settings stay as the user made
    // them.
    reactToSpeedAndRoutes(id, how);
}

void FrelkFrelkmerModuleHT4Zanu::setup(std::istream &args)
{
    FrelkFrelkmerModule::setup(args);
    // The last argument lets controllers 57 and 58 set the pluck states, and in direct-note mode
    // makes 23 pluck the lowest pitch, as 22 does.
    setStyle(false, Picking::pitchOrder, true);
}

void FrelkFrelkmerModuleHT4Zanu::parameterChanged(int id, intptr_t how)
{
    reactToSpeedAndRoutes(id, how);
}

void FrelkFrelkmerModuleHT4Quendral::setup(std::istream &args)
{
    FrelkFrelkmerModule::setup(args);
    setStyle(false, Picking::fixedTables, true);
}

void FrelkFrelkmerModuleHT4Quendral::parameterChanged(int id, intptr_t how)
{
    reactToSpeedAndRoutes(id, how);
}

void Frelk2FrelkmerModule::setup(std::istream &args)
{
    FrelkFrelkmerModule::setup(args);
    // The picking value has no effect on single plucks here, because chooseString takes the direct
    // table for controllers 24 to 28 before it looks at picking.
    setStyle(false, Picking::counting, false);
}

void Frelk2FrelkmerModule::parameterChanged(int id, intptr_t how)
{
    reactToSpeedAndRoutes(id, how);
}
