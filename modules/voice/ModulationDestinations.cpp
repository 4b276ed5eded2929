/*
 * Collects modulation destinations from setup messages, gathers contributions for each and writes
 * the totals out; two free functions turn MIDI events into source codes and values. bind adds one
 * destination per accepted message. A round is clearPending, then add for each contribution, then
 * push; push leaves the totals in place, so without clearPending the next round would add to the
 * old ones.
 */
#include "modules/voice/ModulationDestinations.h"

#include "modular/MidiEventList.h"
#include "modular/midi_event.h"
#include "modular/setup_messages.h"
#include "modules/voice/MultiMixedModulator.h"
#include "modules/voice/MultiModulator.h"
#include "modules/voice/PolyModulator.h"
#include "modules/voice/SingleModulator.h"

bool ModulationDestinations::announces(int kind)
{
    return kind == SETUP_PROXY_MODULATOR || kind == SETUP_PROXY_POLY_MODULATOR ||
           kind == SETUP_PROXY_MULTI_MODULATOR;
}

void ModulationDestinations::append(std::shared_ptr<qel::Modulators> modulator, float scale)
{
    // The three lists grow together, so one index means the same destination in each of them.
    modulators.push_back(std::move(modulator));
    pending.push_back(PendingModulation{false, 0.0f});
    scales.push_back(scale);
}

int ModulationDestinations::bind(int kind, va_list &args)
{
    switch (kind)
    {
        case SETUP_PROXY_MODULATOR:
        {
            t_module *module = va_arg(args, t_module *);
            const int id = va_arg(args, int);
            // Arguments must be read in the order and with the types they were sent; a float
            // passed through variable arguments arrives as a double.
            const double scale = va_arg(args, double);
            append(std::make_shared<qel::SingleModulator>(module, id), (float)scale);
            return 1;
        }
        case SETUP_PROXY_POLY_MODULATOR:
        {
            t_poly_modulator *record = va_arg(args, t_poly_modulator *);
            const double scale = va_arg(args, double);
            if (record == nullptr)
                return 0;
            // bind takes over the record: it is deleted when this case ends, after the modulator
            // has been built from it.
            std::unique_ptr<t_poly_modulator> owned(record);
            append(std::make_shared<qel::PolyModulator>(*owned), (float)scale);
            return 1;
        }
        case SETUP_PROXY_MULTI_MODULATOR:
        {
            t_multi_modulator *record = va_arg(args, t_multi_modulator *);
            if (record == nullptr)
                return 0;
            std::unique_ptr<t_multi_modulator> owned(record);
            // This message carries no scale of its own, so the entry gets 1.
            append(std::make_shared<qel::MultiModulator>(*owned), 1.0f);
            return 1;
        }
        case SETUP_PROXY_MIXED_MODULATOR:
        {
            t_mixed_modulator_list *record = va_arg(args, t_mixed_modulator_list *);
            if (record == nullptr)
                return 0;
            std::unique_ptr<t_mixed_modulator_list> owned(record);
            append(std::make_shared<qel::MultiMixedModulator>(*owned), 1.0f);
            return 1;
        }
        default:
            return 0;
    }
}

void ModulationDestinations::clearPending()
{
    for (PendingModulation &p : pending)
        p = PendingModulation{false, 0.0f};
}

void ModulationDestinations::add(int t, float contribution)
{
    if (!holds(t))
        return;
    // Destination numbers start at 1, so t = 1 reaches entry 0. The holds test has to come first,
    // as t = 0 would wrap to a huge index.
    PendingModulation &p = pending[(size_t)t - 1];
    p.touched = true;
    p.total += contribution;
}

void ModulationDestinations::push(bool all)
{
    // Without `all`, an untouched destination is not written at all, while one whose contributions
    // cancel out to 0 still is.
    for (size_t i = 0; i < modulators.size(); ++i)
        if (all || pending[i].touched)
            modulators[i]->setValue(pending[i].total);
}

int modulation_event_code(const t_midi_event &e, float &value)
{
    // Drops the channel, so events of every MIDI channel match: 0xB3 becomes 0xB0, a control
    // change; 0xD0 is channel pressure.
    const int high = e.status & 0xF0;
    if (high == 0xB0)
    {
        value = (float)e.data2 * 0.007874016f;
        // The shift by 2 keeps 0 for "no source" and 1 for channel pressure, so controller 1
        // becomes code 3. The factor above is 1/127, which maps 127 to about 1.
        return e.data1 + 2;
    }
    if (high == 0xD0)
    {
        value = (float)e.data1 * 0.007874016f;
        return 1;
    }
    value = 0.0f;
    return 0;
}

void scan_modulation_events(const MidiEventList *events, int numFrames, const int *selection,
                            int sources, bool *heard, float *value)
{
    // Here, as for a source without a matching event, heard and value stay untouched, so the
    // caller must set them beforehand.
    if (events == nullptr)
        return;
    for (int64_t i = 0; i < events->size(); ++i)
    {
        const t_midi_event &e = events->eventAt(i);
        // Ending the scan at the first event past the block relies on the list being in time
        // order.
        if (e.time >= (uint32_t)numFrames)
            break;
        float v = 0.0f;
        const int code = modulation_event_code(e, v);
        // The loop goes on after a match, so several sources with the same selection all receive
        // the event.
        for (int d = 0; code != 0 && d < sources; ++d)
            if (selection[d] == code)
            {
                heard[d] = true;
                value[d] = v; // the last matching event wins
            }
    }
}
