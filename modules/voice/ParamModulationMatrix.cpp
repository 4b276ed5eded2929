/*
 * Sums what four sources send to the bound destinations and pushes the totals. process rebuilds
 * the sums for a block from its MIDI events, while parameterChanged rebuilds them between blocks
 * through recomputeAll, from stored values alone. Both use contribute and share heldValue, the
 * last event value of each source, which keeps a source's modulation in place while its controller
 * is silent. A slot has an effect only once its destination has been bound through handleMessage.
 */
#include "modules/voice/ParamModulationMatrix.h"

#include "modular/module_parameters.h"
#include "parameters/parameter_math.h"

#include <string>

namespace
{
const int outputFlags = PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE;

float clamp1(float x)
{
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

// process and contribute both convert through here, so selections and destination numbers follow
// the same rule.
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

void ParamModulationMatrix::setup(std::istream &args)
{
    float choices = 0.0f;
    args >> choices; // without it the adapter refuses the module
    // Below one choice the destinations still range 0 to 0.
    const float top = choices - 1.0f > 0.0f ? choices - 1.0f : 0.0f;
    for (int d = 1; d <= sourceCount; ++d)
    {
        Source &s = sources[d - 1];
        const std::string n = std::to_string(d);
        s.selection.init(selectionId(d), ("midi_source" + n).c_str(), 0.0f, 0.0f, 129.0f);
        for (int k = 1; k <= slotCount; ++k)
        {
            const std::string slot = std::to_string(k);
            s.destination[k - 1].init(destinationId(d, k), ("s" + n + "_dest_" + slot).c_str(),
                                      0.0f, 0.0f, top);
            s.amount[k - 1].init(amountId(d, k), ("s" + n + "_amount_" + slot).c_str(), 0.0f, -1.0f,
                                 1.0f);
        }
        s.active.init(activeId(d), ("modulator" + n + "_active").c_str(), 1.0f, 0.0f, 1.0f);
        s.knob.init(knobId(d), ("modulator" + n + "_knob").c_str(), 0.0f, -1.0f, 1.0f);
        s.masterKnob.init(masterKnobId(d), ("modulator" + n + "_master_knob").c_str(), 0.0f, -1.0f,
                          1.0f);
        s.valueOutput.init(valueOutputId(d), ("midi_source_" + n + "_value_output").c_str(), 0.0f,
                           0.0f, 1.0f);
        s.combinedOutput.init(combinedOutputId(d), ("combined_amount_" + n + "_output").c_str(),
                              0.0f);
        heldValue[d - 1] = 0.0f;
    }
    // recomputeAll walks all four sources, so each one is initialised before the first is
    // registered.
    for (Source &s : sources)
    {
        addParameter(&s.selection, 0);
        for (DirectParameter &p : s.destination)
            addParameter(&p, 0);
        for (DirectParameter &p : s.amount)
            addParameter(&p, 0);
        addParameter(&s.active, 0);
        addParameter(&s.knob, 0);
        addParameter(&s.masterKnob, 0);
        addParameter(&s.valueOutput, outputFlags);
        addParameter(&s.combinedOutput, outputFlags);
    }
    setInputEventPort(1);
}

void ParamModulationMatrix::resetSmoothing() {}

int ParamModulationMatrix::acceptsMessage(int kind)
{
    return ModulationDestinations::announces(kind) ? 1 : 0;
}

int ParamModulationMatrix::handleMessage(int kind, va_list &args)
{
    return destinations.bind(kind, args);
}

// The clamp applies to each slot before scaling: amount 0.5 at level 1.6 gives 0.8, and at level 3
// it gives 1.5, held to 1. Slots that share a destination are clamped one by one, not as a sum.
void ParamModulationMatrix::contribute(const Source &s, float level)
{
    for (int k = 0; k < slotCount; ++k)
    {
        const int t = wholePart(s.destination[k]);
        if (destinations.holds(t))
            destinations.add(t, clamp1(s.amount[k].value * level) * destinations.scale(t));
    }
}

void ParamModulationMatrix::recomputeAll()
{
    destinations.clearPending();
    for (int d = 0; d < sourceCount; ++d)
    {
        const Source &s = sources[d];
        if (s.active.value != 0.0f)
            contribute(s, heldValue[d] + s.knob.value + s.masterKnob.value);
    }
    destinations.push(true);
}

// Ids 0 to 3 are the selections, 4 to 35 the destinations and amounts, 40 to 51 the active
// switches and both knobs. The outputs, 36 to 39 and 52 to 55, match neither branch, so a new
// reading does not set off a recompute.
void ParamModulationMatrix::parameterChanged(int id, intptr_t)
{
    if (id >= 0 && id < sourceCount)
    {
        // The held value came from the previous controller; it is dropped before the recompute so
        // that its modulation goes with it.
        heldValue[id] = 0.0f;
        setReading(sources[id].valueOutput, 0.0f);
        recomputeAll();
    }
    else if ((id >= 4 && id <= 35) || (id >= 40 && id <= 51))
        recomputeAll();
}

void ParamModulationMatrix::process(int numFrames)
{
    int selection[sourceCount];
    bool any = false;
    // The assignment stands left of the || so that each selection is stored even after one was
    // found nonzero; the scan below needs all four.
    for (int d = 0; d < sourceCount; ++d)
        any = (selection[d] = wholePart(sources[d].selection)) != 0 || any;
    // With no source selected the pending sums are left alone, and the destinations keep what
    // recomputeAll last pushed for the knobs.
    if (!any)
    {
        for (Source &s : sources)
            setReading(s.valueOutput, 0.0f);
        for (Source &s : sources)
            notifyParameter(&s.valueOutput);
        return;
    }
    destinations.clearPending();
    float eventValue[sourceCount] = {};
    bool heard[sourceCount] = {};
    scan_modulation_events(midiInput(1), numFrames, selection, sourceCount, heard, eventValue);
    for (int d = 0; d < sourceCount; ++d)
    {
        Source &s = sources[d];
        float combined;
        // The sums were cleared for this block, so a source without an event must add its held
        // value again. A level of 0 would add nothing and is skipped.
        if (!heard[d])
        {
            const float level = s.knob.value + heldValue[d] + s.masterKnob.value;
            if (s.active.value != 0.0f && level != 0.0f)
                contribute(s, level);
            combined = heldValue[d] + s.masterKnob.value;
        }
        else
        {
            const float f = eventValue[d];
            if (s.active.value != 0.0f)
                contribute(s, s.knob.value + s.masterKnob.value + f);
            // Stored even for an inactive source, so switching it on resumes from the latest
            // controller value.
            heldValue[d] = f;
            setReading(s.valueOutput, f);
            // The reading leaves out the source's own knob: event 0.5, knob 0.25 and master knob
            // 0.1 modulate with 0.85 but show 0.6.
            combined = f + s.masterKnob.value;
        }
        setReading(s.combinedOutput, combined);
    }
    destinations.push(false);
    // Sent every block, even where setReading found no change.
    for (Source &s : sources)
    {
        notifyParameter(&s.valueOutput);
        notifyParameter(&s.combinedOutput);
    }
}
