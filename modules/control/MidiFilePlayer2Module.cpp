/*
 * Loading parses the bytes into one sequence, copies it into a second one that playback steps
 * through, and sets the clock, bar and display values under the lock. Each block serves pending
 * requests first, then goes sample by sample: clock edges add up to ticks, and the position in
 * ticks decides which events go out and what bar and beat are shown. Stopping rewinds to tick 0
 * and leaves a request that a later block turns into All Notes Off.
 */
#include "modules/control/MidiFilePlayer2Module.h"

#include "modular/MidiEventList.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modules/control/midi_controller_reset.h"

#include <limits.h>
#include <sstream>
#include <stdio.h>
#include <string.h>
#include <string>

namespace
{
const int displayFlags = PARAM_NOT_LOADED | PARAM_NOT_SAVED | PARAM_NOT_SETTABLE;

// Position over ticks per beat as an index that a huge quotient cannot overflow.
uint32_t beat_index(uint32_t position, float ticksPerBeat)
{
    const double b = (double)position / (double)ticksPerBeat;
    return b < (double)UINT32_MAX ? (uint32_t)b : UINT32_MAX;
}
} // namespace

MidiFilePlayer2Module::MidiFilePlayer2Module() : lock(critical_section_create()) {}

MidiFilePlayer2Module::~MidiFilePlayer2Module()
{
    playing.reset();
    critical_section_delete(lock);
}

void MidiFilePlayer2Module::setup(std::istream &)
{
    play.init(2, 0, "play", "Stop", "Play");
    clockSource.init(3, 1, "clock_source", "Internal", "External");
    tempoText.init(10, 32, "120 BPM, 4/4", "");
    barText.init(11, 16, "1", "");
    beatText.init(12, 16, "1", "");
    tempoBpm.init(13, "tempo_bpm_display_float", 120.0f);
    numeratorDisplay.init(14, "tempo_numerator_display_float", 4.0f);
    denominatorDisplay.init(15, "tempo_denominator_display_float", 4.0f);
    currentBar.init(16, "current_bar_float", 1.0f);
    currentBeat.init(17, "current_beat_float", 1.0f);
    addParameter(&play, PARAM_NOT_LOADED | PARAM_NOT_SAVED);
    addParameter(&clockSource, 0);
    for (Parameter *p :
         {(Parameter *)&tempoText, (Parameter *)&barText, (Parameter *)&beatText,
          (Parameter *)&tempoBpm, (Parameter *)&numeratorDisplay, (Parameter *)&denominatorDisplay,
          (Parameter *)&currentBar, (Parameter *)&currentBeat})
        addParameter(p, displayFlags);
    setOutputEventPort(1);
    // Starting high while the previous clock is 0 makes the first sample of the internal clock
    // count as an edge.
    clockLevel = 1.0f;
    clockAccumulator = 0.0f;
    // Half a pulse at 120 BPM: at 48000 Hz this is 50 samples, so 480 pulses a second or 240 per
    // quarter note.
    halfPeriod = (float)sampleRate * 0.0010416667f;
}

int MidiFilePlayer2Module::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_DATA_BUFFER)
        return 0;
    const t_data_buffer_setup data = setup_read_data_buffer(args);
    const uint32_t n = data.bytes != nullptr ? data.length : 0;
    // Four bytes are always taken as a command and never as a file; any other length goes to the
    // loader.
    if (n == 4)
    {
        if (memcmp(data.bytes, "play", 4) == 0)
        {
            loop = false;
            play.updateMidiValue(2);
        }
        return 1;
    }
    return loadSequence(data.bytes, n) ? 1 : 0;
}

bool MidiFilePlayer2Module::loadSequence(const char *bytes, uint32_t n)
{
    critical_section_enter(lock);
    // Tested before the clear below, so that the controller reset is requested only when a loaded
    // sequence is being replaced.
    if (!sequence.eventLists.empty())
        resetRequest = true;
    sequence.clear();
    std::istringstream in(std::string(bytes != nullptr ? bytes : "", n));
    const bool ok = sequence.read(in);
    // A failed read does not bring the old file back: the cleared sequence takes its place, and
    // the steps below still run.
    if (!ok)
        sequence.clear();
    length = sequence.length;
    division = sequence.division != 0 ? sequence.division : 384u;
    playing = std::make_unique<StandardMidiFile>();
    playing->copyFrom(sequence);
    position = 0;
    pulseAccumulator = 0;

    float tempo = 120.0f;
    uint32_t numerator = 4;
    uint32_t denominator = 4;
    sequence.scanTempo(tempo, numerator, denominator);
    halfPeriod = 30.0f * (float)sampleRate / (240.0f * tempo);
    // The clock restarts low with its next rise due at once. If it was high, the accumulator
    // starts one sample short, so a low sample comes first and the rise is still seen as an edge.
    clockAccumulator = halfPeriod - clockLevel;
    clockLevel = 0.0f;

    allNotesOffRequest = true;
    // A beat is the note named by the denominator: with a division of 96, 6/8 gives 96 * 4 / 8 =
    // 48 ticks per beat and 6 beats per bar.
    ticksPerBeat = (float)division * 4.0f / (float)denominator;
    beatsPerBar = numerator;
    char text[32];
    snprintf(text, sizeof text, "%u/%u, (%d BPM)", numerator, denominator, (int)tempo);
    tempoText.setCString(text);
    tempoBpm.setValue(tempo);
    numeratorDisplay.setValue((float)numerator);
    denominatorDisplay.setValue((float)denominator);
    displayRefresh = true;
    critical_section_leave(lock);
    return ok;
}

void MidiFilePlayer2Module::stop()
{
    if (playing == nullptr)
        return;
    // process calls this while it already holds the lock, so the lock must let the same thread
    // enter again.
    critical_section_enter(lock);
    playing->rewind();
    position = 0;
    pulseAccumulator = 0;
    lastBar = 0;
    lastBeat = 0;
    barText.setCString("1");
    beatText.setCString("1");
    currentBar.setValue(1.0f);
    currentBeat.setValue(1.0f);
    displayRefresh = true;
    allNotesOffRequest = true;
    critical_section_leave(lock);
}

void MidiFilePlayer2Module::parameterChanged(int id, intptr_t how)
{
    // Registering the parameter in setup must not count as a start or stop.
    if (id != 2 || how == PARAMETER_REGISTERED)
        return;
    if (play.value.value == 0)
        stop();
    else
        prime();
}

void MidiFilePlayer2Module::playUntil(uint32_t tick, uint32_t time)
{
    MidiEventList *out = midiOutput(1);
    MidiFileEvent e;
    int list = 0;
    // The target is one past the tick, except at the largest value, where adding one would wrap to
    // 0.
    const uint32_t target = tick < UINT32_MAX ? tick + 1 : tick;
    // Events of other lists, statuses from 0xF0 up and events without an output are still read, so
    // that playback moves past them.
    while (playing->nextEvent(target, e, list))
        if (list == 0 && e.status < 0xF0 && out != nullptr)
            out->add(time, e.status, e.data1, e.data2, 0, 0);
}

void MidiFilePlayer2Module::showPosition()
{
    const uint32_t beatIndex = beat_index(position, ticksPerBeat);
    // With 96 ticks per beat and 4 beats per bar, position 480 is beat index 5: bar 1 and beat 1
    // here, shown as 2 and 2. At the end of the file the bar falls back to the first.
    const uint32_t bar = position < length ? beatIndex / beatsPerBar : 0;
    const uint32_t beat = beatIndex % beatsPerBar;
    char text[16];
    if (beat != lastBeat)
    {
        lastBeat = beat;
        snprintf(text, sizeof text, "%u", beat + 1);
        beatText.setCString(text);
        currentBeat.setValue((float)beat + 1.0f);
        notifyParameter(&currentBeat);
    }
    if (bar != lastBar)
    {
        lastBar = bar;
        snprintf(text, sizeof text, "%u", bar + 1);
        barText.setCString(text);
        currentBar.setValue((float)bar + 1.0f);
        notifyParameter(&currentBar);
    }
}

void MidiFilePlayer2Module::process(int numFrames)
{
    MidiEventList *out = midiOutput(1);
    if (displayRefresh.exchange(false))
        for (Parameter *p :
             {&currentBeat, &currentBar, &tempoBpm, &numeratorDisplay, &denominatorDisplay})
            notifyParameter(p);
    // The requests are served before the lock is tried, so they go out even in a block that is
    // then skipped.
    if (resetRequest.exchange(false) && out != nullptr)
        add_controller_reset(*out, 0, true);
    if (allNotesOffRequest.exchange(false) && out != nullptr)
        out->add(0, 0xB0, 123, 0, 0, 0);
    if (!critical_section_try_enter(lock))
        return;
    if (playing == nullptr || length == 0)
    {
        if (play.value.value == 1)
        {
            play.updateMidiValue(0);
            notifyParameter(&play);
        }
        critical_section_leave(lock);
        return;
    }
    const float *clockIn = inputBuffer(1);
    const float *gateIn = inputBuffer(2);
    for (int i = 0; i < numFrames; ++i)
    {
        float clock = 0.0f;
        if (clockSource.value.value == 1)
            clock = clockIn != nullptr ? clockIn[i] : 0.0f;
        else
        {
            clockAccumulator += 1.0f;
            if (clockAccumulator > halfPeriod)
            {
                clockAccumulator -= halfPeriod;
                clockLevel = clockLevel == 0.0f ? 1.0f : 0.0f;
            }
            clock = clockLevel;
        }
        const bool edge = clock > 0.5f && previousClock <= 0.5f;
        previousClock = clock;

        const float g = gateIn != nullptr ? gateIn[i] : 0.0f;
        // Only a change of the gate acts, so a start or stop made through the parameter holds
        // while the gate input stays as it is.
        if (gate && g < 0.5f)
        {
            play.updateMidiValue(0);
            stop();
        }
        else if (!gate && g >= 0.5f)
        {
            play.updateMidiValue(1);
            // This leaves the accumulator at 240 - division, so the first edge brings it to
            // exactly 240 and moves one tick. For a division of 384 the unsigned subtraction
            // wraps, and adding 384 wraps it back to 240.
            prime();
        }
        gate = g >= 0.5f;

        // A stopped player hands out nothing, so the events at tick 0 wait for the start.
        if (play.value.value != 1)
            continue;
        if (edge)
        {
            // At a division of 96, three pulses from 0 give 288: one tick, with 48 kept. Keeping
            // the remainder makes 240 pulses move exactly 96 ticks, without drift.
            pulseAccumulator += division;
            if (pulseAccumulator >= 240)
            {
                position += pulseAccumulator / 240;
                pulseAccumulator %= 240;
            }
        }
        if (position > length)
        {
            // One clock edge can jump past the end, so the events left up to the last tick are
            // sent before the rewind.
            playUntil(length, (uint32_t)i);
            if (!loop)
            {
                play.updateMidiValue(0);
                // One sample after the last events, so that the reset follows them.
                if (out != nullptr)
                    add_controller_reset(*out, (uint32_t)i + 1, false);
                stop();
                continue;
            }
            playing->rewind();
            // The overshoot is kept: with length 384, position 385 becomes 1, and the call after
            // this block plays ticks 0 and 1. The length cannot be 0 here, as that case returned
            // above.
            position %= length;
            if (out != nullptr)
                add_controller_reset(*out, (uint32_t)i, false);
        }
        playUntil(position, (uint32_t)i);
        showPosition();
    }
    critical_section_leave(lock);
}
