/*
 * Plays one of several loaded MIDI files to output 1, timed by an internal clock, a clock input or
 * a transport module's tempo. Messages fill the slots through loadSequence: sequences keeps what
 * was read, copies holds what playback steps through, and current points at the copy in use.
 * process turns pulses into subTick and position, advance follows beats and song changes, and
 * playUntil sends the events. Loading and playback share this state under lock, which nested calls
 * enter again, so it must admit its own holder. Pending flags carry work over to process.
 */
#include "modules/control/MultiMidiFilePlayerModule.h"

#include "modular/MidiEventList.h"
#include "modular/SimpleSynth.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modules/control/midi_controller_reset.h"

#include <limits.h>
#include <math.h>
#include <sstream>
#include <stdio.h>
#include <string>

namespace
{
const int displayFlags = PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE;
const int transportTempoId = 8;
} // namespace

MultiMidiFilePlayerModule::MultiMidiFilePlayerModule() : lock(critical_section_create()) {}

MultiMidiFilePlayerModule::~MultiMidiFilePlayerModule()
{
    // current points into copies, so it is cleared before they are freed.
    current = nullptr;
    for (auto &copy : copies)
        copy.reset();
    critical_section_delete(lock);
    lock = nullptr;
}

void MultiMidiFilePlayerModule::setup(std::istream &)
{
    speedMultiplier.init(18, "speed_multiplier", 1.0f, 0.0f, 1.7e38f);
    intensity.init(19, "intensity", 1.0f, 5.9604645e-8f, 1.7e38f);
    clockSource.init(3, 1, "clock_source", "Internal", "External");
    tempoBpm.init(13, "tempo_bpm_display_float", 120.0f);
    numeratorDisplay.init(14, "tempo_numerator_display_float", 4.0f);
    denominatorDisplay.init(15, "tempo_denominator_display_float", 4.0f);
    currentBar.init(16, "current_bar_float", 1.0f);
    currentBeat.init(17, "current_beat_float", 1.0f);
    currentSequence.init(20, "current_sequence", 0.0f);
    addParameter(&speedMultiplier, 0);
    addParameter(&intensity, 0);
    addParameter(&clockSource, 0);
    for (DirectParameter *p :
         {&tempoBpm, &numeratorDisplay, &denominatorDisplay, &currentBar, &currentBeat})
        addParameter(p, displayFlags);
    // Unlike the displays this one is not barred from saving and loading, because parameterChanged
    // restores requestedSlot from it.
    addParameter(&currentSequence, PARAM_NOT_SETTABLE);
    for (int n = 0; n < slotCount; ++n)
    {
        const std::string name = "loaded_sequence_" + std::to_string(n);
        loaded[n].init(50 + n, 5120, "", name.c_str());
        addParameter(&loaded[n], PARAM_NOT_REPORTED | PARAM_NOT_SETTABLE);
    }
    setOutputEventPort(1);
    setInputEventPort(2);
    playingSlot = requestedSlot = 0;
    running = false;
    previousClock = 0.0f;
    phase = 0.0f;
    // Frames per half clock period for 120 bpm at 240 pulses per quarter note: 48000 / 960 = 50.
    halfPeriod = (float)sampleRate / 960.0f;
    level = 1.0f;
    division = pulseStep = 96;
    length = 0;
    ticksPerBeat = 96.0f;
    beatsPerBar = 4;
    position = subTick = 0;
    // Events are sent one millisecond late, 48 frames at 48000 Hz.
    outputDelay = (int)((float)sampleRate * 0.001f);
}

void MultiMidiFilePlayerModule::release()
{
    transport = nullptr; // the graph is being taken apart
}

void MultiMidiFilePlayerModule::show(DirectParameter &p, float value)
{
    p.setValue(value);
    notifyParameter(&p);
}

uint32_t MultiMidiFilePlayerModule::pulseAdvance() const
{
    // Sub-ticks to add per step, 240 of them to a tick: a pulseStep of 384 at speed 0.5 gives 192.
    // The negated test also turns NaN into 0, and the cap keeps the conversion to int in range.
    const double x = (double)pulseStep * (double)speedMultiplier.value;
    if (!(x > 0.0))
        return 0;
    return x < (double)INT_MAX ? (uint32_t)(int)x : (uint32_t)INT_MAX;
}

float MultiMidiFilePlayerModule::transportTempo()
{
    // The transport may have left the graph since it was set, so this is checked before the
    // pointer is used. Without one, or without a usable tempo, 120 is returned.
    if (transport != nullptr && !module_graph_holds(owner, transport))
        transport = nullptr;
    if (transport == nullptr || transport->get_parameter == nullptr)
        return 120.0f;
    t_message reply{};
    if (transport->get_parameter(transport, transportTempoId, &reply) != 0)
        return 120.0f;
    const float bpm = reply.value.f;
    return isfinite(bpm) && bpm > 0.0f ? bpm : 120.0f;
}

void MultiMidiFilePlayerModule::clearSlot(int slot)
{
    sequences[slot].clear();
    // The pointer has to go before the copy it refers to is freed.
    if (current == copies[slot].get())
        current = nullptr;
    copies[slot].reset();
    loaded[slot].setString(std::string());
}

int MultiMidiFilePlayerModule::handleMessage(int kind, va_list &args)
{
    if (kind == SETUP_POINTER)
    {
        t_module *m = (t_module *)setup_read_pointer(args);
        transport =
            m != nullptr && module_graph_holds(owner, m) ? find_transport_module(m) : nullptr;
        return 0;
    }
    if (kind != SETUP_DATA_BUFFER)
        return 0;
    const t_data_buffer_setup data = setup_read_data_buffer(args);
    // The first byte is the slot and the rest is the file. An empty message clears every slot, and
    // a lone slot byte clears that slot.
    const uint32_t n = data.bytes != nullptr ? data.length : 0;
    if (n == 0)
    {
        critical_section_enter(lock);
        for (int slot = 0; slot < slotCount; ++slot)
            clearSlot(slot);
        current = nullptr;
        critical_section_leave(lock);
        return 1;
    }
    const int slot = (unsigned char)data.bytes[0];
    if (slot >= slotCount)
        return 0;
    if (n == 1)
    {
        critical_section_enter(lock);
        clearSlot(slot);
        critical_section_leave(lock);
        return 1;
    }
    // The bytes may be this module's own parameter (a reload), so they are kept before use.
    const std::string message(data.bytes, n);
    if (!loadSequence(message.data() + 1, n - 1, slot))
        return 0;
    // Stored only after a successful read, and with its slot byte, so that a restored string can
    // be sent through handleMessage again as it is.
    loaded[slot].setString(message);
    return 1;
}

void MultiMidiFilePlayerModule::parameterChanged(int id, intptr_t how)
{
    if (how != PARAMETER_LOADED)
        return;
    if (id >= 50 && id < 50 + slotCount)
    {
        // A restored string does not fill its slot by itself, so a copy of it takes the same
        // message path as a newly sent file.
        const std::string bytes = *loaded[id - 50].getStringValue();
        if (!bytes.empty() && owner != nullptr && owner->handle_message != nullptr)
            owner->handle_message(owner, SETUP_DATA_BUFFER, bytes.data(), (uint32_t)bytes.size());
    }
    else if (id == 20)
    {
        // An index into the slots: anything else in a saved state is ignored.
        const float v = currentSequence.value;
        if (v >= 0.0f && v < (float)slotCount)
            requestedSlot = (int)v;
    }
}

bool MultiMidiFilePlayerModule::loadSequence(const char *bytes, uint32_t n, int slot)
{
    critical_section_enter(lock);
    StandardMidiFile &sequence = sequences[slot];
    // The replaced song may have left controllers changed. startSequence will find current null
    // here and not call stopSequence, so process is asked for a controller reset instead.
    if (slot == playingSlot && !sequence.eventLists.empty())
        resetRequest = true;
    sequence.clear();
    std::istringstream in(std::string(bytes, n));
    const bool ok = sequence.read(in);
    if (!ok)
        sequence.clear();
    // This must precede the next assignment, which frees the old copy.
    if (current == copies[slot].get())
        current = nullptr;
    copies[slot] = std::make_unique<StandardMidiFile>();
    copies[slot]->copyFrom(sequence);
    if (slot == playingSlot)
        startSequence(slot, true);
    critical_section_leave(lock);
    return ok;
}

void MultiMidiFilePlayerModule::startSequence(int slot, bool resetPosition)
{
    critical_section_enter(lock);
    if (current != nullptr)
        stopSequence();
    playingSlot = slot;
    current = copies[slot].get();
    // A slot that was never filled still becomes playingSlot, so the change counts as done and
    // process stays idle.
    if (current == nullptr)
    {
        critical_section_leave(lock);
        return;
    }
    const StandardMidiFile &sequence = sequences[slot];
    float bpm = 120.0f;
    uint32_t numerator = 4;
    uint32_t denominator = 4;
    sequence.scanTempo(bpm, numerator, denominator);
    // Half a period at 240 pulses per quarter note: 48000 * 30 / (120 * 240) = 50 frames at 120
    // bpm.
    halfPeriod = (float)sampleRate * 30.0f / (bpm * 240.0f);
    // Brings the next rising edge close. From a low level the clock rises on the next frame; from
    // a high one it is low for one frame first, as process needs to see a rise.
    phase = halfPeriod - level;
    level = 0.0f;
    length = sequence.length;
    division = sequence.division != 0 ? sequence.division : 384u;
    if (transport != nullptr)
    {
        // With a transport, a step is one tick at speed 1, and transportStep is ticks per frame:
        // 120 * 384 / 60 / 48000 = 0.016. Without one, each pulse adds division sub-ticks, so 240
        // pulses make a quarter note.
        pulseStep = 240;
        transportStep = (double)transportTempo() * division / 60.0 / sampleRate;
    }
    else
    {
        pulseStep = division;
        transportStep = 0.0;
    }
    if (resetPosition)
    {
        position = 0;
        transportAccumulator = 0.0;
        lastBar = lastBeat = 0;
        // Makes the first step land on exactly 240, one tick. An advance of 384 wraps this below
        // zero, and adding 384 wraps it back to 240. It relies on pulseStep being set above.
        subTick = 240u - pulseAdvance();
        show(currentBeat, 1.0f);
        show(currentBar, 1.0f);
    }
    beatsPerBar = numerator;
    // A beat is the note named by the denominator: 384 ticks per quarter note in 6/8 give 192.
    ticksPerBeat = (float)division * 4.0f / (float)denominator;
    show(tempoBpm, bpm);
    show(numeratorDisplay, (float)numerator);
    show(denominatorDisplay, (float)denominator);
    show(currentSequence, (float)playingSlot);
    displayReportPending = true;
    critical_section_leave(lock);
}

void MultiMidiFilePlayerModule::stopSequence()
{
    if (current == nullptr)
        return;
    critical_section_enter(lock);
    // The copy is left at its start, ready for the next time its slot is played.
    current->rewind();
    position = subTick = 0;
    lastBar = lastBeat = 0;
    show(currentBeat, 1.0f);
    show(currentBar, 1.0f);
    displayReportPending = true;
    allNotesOffPending = true;
    current = nullptr;
    critical_section_leave(lock);
}

void MultiMidiFilePlayerModule::playUntil(uint32_t tick, int frame)
{
    MidiEventList *out = midiOutput(1);
    if (current == nullptr)
        return;
    // The limit passed on is one past the tick, except at the top of the range, where adding one
    // would wrap to 0.
    const uint32_t target = tick < UINT32_MAX ? tick + 1 : tick;
    const float gain = intensity.value;
    MidiFileEvent e;
    int list = 0;
    while (current->nextEvent(target, e, list))
    {
        // Skipped events have already been taken from the copy, so it keeps pace with position
        // even without an output.
        if (list != 0 || e.status >= 0xF0 || out == nullptr)
            continue;
        uint8_t velocity = e.data2;
        if ((e.status & 0xF0) == 0x90 && gain != 1.0f && velocity != 0)
        {
            const float v = (float)velocity * gain;
            // Gain 0.5 turns velocity 8 into 4, which is dropped, while gain 0.8 turns 5 into 4,
            // which is kept. Anything below 1 must go, since it would truncate to velocity 0, a
            // note-off.
            if ((v < 5.0f && gain < 0.75f) || v < 1.0f)
                continue;
            velocity = v > 127.0f ? (uint8_t)127 : (uint8_t)(int)v;
        }
        out->add((uint32_t)(frame + outputDelay), e.status, e.data1, velocity, 0, 0);
    }
}

void MultiMidiFilePlayerModule::takeInput(const t_midi_event &e)
{
    // Stop leaves position where it is, but a later Start begins again from 0.
    if (e.status == 0xFC)
        running = false;
    else if (e.status == 0xFA)
    {
        if (!running)
        {
            startSequence(requestedSlot, true);
            running = true;
        }
    }
    else if (e.status == 0xF3 && e.data1 < slotCount)
    {
        requestedSlot = e.data1;
        // This flag makes a selection count even when it names the slot already playing, which
        // then restarts.
        changePending = true;
        show(currentSequence, (float)requestedSlot);
    }
}

// The position moved on by at least one tick at this frame.
void MultiMidiFilePlayerModule::advance(int frame)
{
    // The caller ensures that length is not 0 and current is not null. The song's remaining events
    // go out before the wrap: with length 384, position 385 becomes 1.
    if (position > length)
    {
        playUntil(length, frame);
        current->rewind();
        position %= length;
    }
    const double b = (double)position / (double)ticksPerBeat;
    const uint32_t beat = b < (double)UINT32_MAX ? (uint32_t)b : UINT32_MAX;
    const uint32_t bar = position < length ? beat / beatsPerBar : 0;
    const uint32_t beatInBar = beat % beatsPerBar;
    const bool switchDue = requestedSlot != playingSlot || changePending;
    if (beatInBar == lastBeat)
    {
        // The first eighth of a beat, ticks 0 to 11 at 96 per beat. After that the change waits
        // for the next beat.
        if (switchDue && b - (double)beat < 0.125)
        {
            // Early in a beat: what the old song has queued beyond now goes, and the new one
            // takes over at the same place within the quarter note.
            if (MidiEventList *out = midiOutput(1))
                for (int64_t i = out->size() - 1; i >= 0; --i)
                    if (out->eventAt(i).time > (uint32_t)frame)
                        out->removeAt(i);
            // Read before startSequence, which replaces division and, through stopSequence, sets
            // position to 0.
            const uint32_t q = position % division;
            startSequence(requestedSlot, false);
            if (current != nullptr)
                current->rewind();
            position = q;
            changePending = false;
        }
    }
    else
    {
        lastBeat = beatInBar;
        show(currentBeat, (float)beatInBar + 1.0f);
        if (switchDue)
        {
            // On a new beat the next song simply starts at position 0, where stopSequence has left
            // it.
            startSequence(requestedSlot, false);
            changePending = false;
        }
    }
    if (bar != lastBar)
    {
        lastBar = bar;
        show(currentBar, (float)bar + 1.0f);
    }
    playUntil(position, frame);
}

void MultiMidiFilePlayerModule::process(int numFrames)
{
    const bool linked = transport != nullptr;
    transportStep = linked ? (double)transportTempo() * division / 60.0 / sampleRate : 0.0;
    MidiEventList *out = midiOutput(1);
    const uint32_t delay = (uint32_t)outputDelay;
    // Both requests are served before the lock is tried, so they go out even in a block that is
    // then skipped.
    if (resetRequest.exchange(false) && out != nullptr)
        add_controller_reset(*out, delay, true);
    if (allNotesOffPending.exchange(false) && out != nullptr)
        out->add(delay, 0xB0, 123, 0, 0, 0);
    // Playback does not wait for a load in progress; it gives up this block instead.
    if (!critical_section_try_enter(lock))
        return;
    const float *clockIn = inputBuffer(1);
    const MidiEventList *in = midiInput(2);
    int64_t next = 0;
    for (int j = 0; j < numFrames; ++j)
    {
        float clock = 0.0f;
        if (clockSource.value.value == 0)
        {
            phase += 1.0f;
            if (phase > halfPeriod)
            {
                phase -= halfPeriod;
                level = level == 0.0f ? 1.0f : 0.0f;
            }
            clock = level;
        }
        else
            clock = clockIn != nullptr ? clockIn[j] : 0.0f;
        // Only a rise through 0.5 counts, so a clock that stays high gives one pulse.
        const bool pulse = clock > 0.5f && previousClock <= 0.5f;
        previousClock = clock;
        transportAccumulator += transportStep;

        if (in != nullptr && next < in->size() && in->eventAt(next).time <= (uint32_t)j)
            takeInput(in->eventAt(next++));

        // Tested after the input event is taken, so a Start can act on its own frame with the
        // values startSequence has just set.
        const bool moves = transport != nullptr ? transportAccumulator > 1.0 : pulse;
        if (running && current != nullptr && length != 0 && moves)
        {
            subTick += pulseAdvance();
            // Takes off whole ticks and keeps the fraction, so the timing does not drift: 1.016
            // leaves 0.016.
            if (transportAccumulator > 1.0)
                transportAccumulator -= ceil(transportAccumulator - 1.0);
            if (subTick >= 240)
            {
                position += subTick / 240;
                subTick %= 240;
                advance(j);
            }
        }
        // A Start or a song change in this frame may have called stopSequence, so its note-offs go
        // out now instead of at the next block.
        if (allNotesOffPending.exchange(false) && out != nullptr)
            out->add((uint32_t)j + delay, 0xB0, 123, 0, 0, 0);
    }
    if (displayReportPending.exchange(false))
        for (DirectParameter *p :
             {&currentBeat, &currentBar, &tempoBpm, &numeratorDisplay, &denominatorDisplay})
            notifyParameter(p);
    critical_section_leave(lock);
}
