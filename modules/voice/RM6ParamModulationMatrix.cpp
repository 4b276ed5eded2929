/*
 * Turns MIDI events into parameter modulation. Each block is scanned for the events the two
 * sources select; their values are multiplied by slot amount and destination scale, gathered in
 * the destinations object and pushed from there. The last value of each source is held, because
 * the pending sums are rebuilt from nothing on each pass. A parameter change takes the same route
 * outside the audio block, through recomputeAll.
 */
#include "modules/voice/RM6ParamModulationMatrix.h"

#include "modular/module_parameters.h"
#include "parameters/parameter_math.h"

#include <string>

namespace
{
const int outputFlags = PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE;

int wholePart(const DirectParameter &p)
{
    return parameter_math::truncToInt(p.value);
}

void setReading(DirectParameter &p, float value)
{
    if (p.value != value)
        p.setValue(value);
}
} // namespace

void RM6ParamModulationMatrix::setup(std::istream &args)
{
    float choices = 0.0f;
    args >> choices; // without it the adapter refuses the module
    // A count of 25 gives 24 as the highest destination number; a count of 1 or less leaves only
    // 0, none.
    const float top = choices - 1.0f > 0.0f ? choices - 1.0f : 0.0f;
    for (int d = 0; d < sourceCount; ++d)
    {
        Source &s = sources[d];
        // For the second source (base 9), slot index 2 gets destination id 12 and amount id 16,
        // named "s2_dest_3" and "s2_amount_3".
        const int base = d == 0 ? source1Id : source2Id;
        const std::string prefix = d == 0 ? "" : "s2_";
        s.selection.init(base, d == 0 ? "midi_source" : "midi_source2", 0.0f, 0.0f, 129.0f);
        for (int k = 0; k < slotCount; ++k)
        {
            const std::string slot = std::to_string(k + 1);
            s.destination[k].init(base + 1 + k, (prefix + "dest_" + slot).c_str(), 0.0f, 0.0f, top);
            s.amount[k].init(base + 5 + k, (prefix + "amount_" + slot).c_str(), 0.0f, -1.0f, 1.0f);
        }
        s.valueOutput.init(value1OutputId + d,
                           d == 0 ? "midi_source_1_value_output" : "midi_source_2_value_output",
                           0.0f, 0.0f, 1.0f);
        s.active.init(active1Id + d, d == 0 ? "modulator1_active" : "modulator2_active", 1.0f, 0.0f,
                      1.0f);
        heldValue[d] = 0.0f;
    }
    // Separate loops keep the parameters added in id order: 0 to 17 for the two sources, 18 and 19
    // for the readings, 20 and 21 for the switches.
    for (Source &s : sources)
    {
        addParameter(&s.selection, 0);
        for (DirectParameter &p : s.destination)
            addParameter(&p, 0);
        for (DirectParameter &p : s.amount)
            addParameter(&p, 0);
    }
    for (Source &s : sources)
        addParameter(&s.valueOutput, outputFlags);
    for (Source &s : sources)
        addParameter(&s.active, 0);
    setInputEventPort(1);
}

void RM6ParamModulationMatrix::resetSmoothing() {}

int RM6ParamModulationMatrix::acceptsMessage(int kind)
{
    return ModulationDestinations::announces(kind) ? 1 : 0;
}

int RM6ParamModulationMatrix::handleMessage(int kind, va_list &args)
{
    return destinations.bind(kind, args);
}

// With value 0.5, amount -0.5 and scale 24, a slot adds -6. Two slots naming the same destination
// each add their own share; a number that is not held is skipped.
void RM6ParamModulationMatrix::contribute(const Source &s, float value)
{
    for (int k = 0; k < slotCount; ++k)
    {
        const int t = wholePart(s.destination[k]);
        if (destinations.holds(t))
            destinations.add(t, value * s.amount[k].value * destinations.scale(t));
    }
}

// Rebuilds the sums from the held values alone, so an edited slot or switch takes effect without
// waiting for a new MIDI event.
void RM6ParamModulationMatrix::recomputeAll()
{
    destinations.clearPending();
    for (int d = 0; d < sourceCount; ++d)
        if (sources[d].active.value != 0.0f)
            contribute(sources[d], heldValue[d]);
    destinations.push(true);
}

// A value held from the previous selection means nothing for the new one, so it is dropped and its
// modulation withdrawn by the recomputation.
void RM6ParamModulationMatrix::heldFromSelection(int d)
{
    heldValue[d] = 0.0f;
    setReading(sources[d].valueOutput, 0.0f);
    recomputeAll();
}

void RM6ParamModulationMatrix::parameterChanged(int id, intptr_t)
{
    if (id == source1Id)
        heldFromSelection(0);
    else if (id == source2Id)
        heldFromSelection(1);
    else if ((id >= dest1Id && id <= 8) || (id >= s2Dest1Id && id <= 17) || id == active1Id ||
             id == active2Id)
        recomputeAll();
}

void RM6ParamModulationMatrix::process(int numFrames)
{
    const int selection[sourceCount] = {wholePart(sources[0].selection),
                                        wholePart(sources[1].selection)};
    if (selection[0] == 0 && selection[1] == 0)
    {
        for (Source &s : sources)
            setReading(s.valueOutput, 0.0f);
        for (Source &s : sources)
            notifyParameter(&s.valueOutput);
        return;
    }
    // Only destination numbers count here: a slot with amount 0 or an inactive source still makes
    // the matrix routed.
    bool routed = false;
    for (const Source &s : sources)
        for (const DirectParameter &p : s.destination)
            routed = routed || p.value != 0.0f;
    float eventValue[sourceCount] = {};
    bool heard[sourceCount] = {};
    scan_modulation_events(midiInput(1), numFrames, selection, sourceCount, heard, eventValue);
    if (!routed)
    {
        // The values follow the input; nothing is pushed or reported.
        for (int d = 0; d < sourceCount; ++d)
            if (heard[d])
            {
                heldValue[d] = eventValue[d];
                setReading(sources[d].valueOutput, eventValue[d]);
            }
        return;
    }
    destinations.clearPending();
    for (int d = 0; d < sourceCount; ++d)
    {
        Source &s = sources[d];
        // The sums were just cleared, so a source without an event must add its held value again,
        // or an event of the other source would wipe out its share. A held 0 would add nothing.
        if (!heard[d])
        {
            if (s.active.value != 0.0f && heldValue[d] != 0.0f)
                contribute(s, heldValue[d]);
            continue;
        }
        const float f = eventValue[d];
        if (s.active.value != 0.0f)
            contribute(s, f);
        // Stored for an inactive source too, so switching it on contributes its latest value at
        // once.
        heldValue[d] = f;
        setReading(s.valueOutput, f);
    }
    destinations.push(false);
    for (Source &s : sources)
        notifyParameter(&s.valueOutput);
}
