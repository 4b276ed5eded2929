/*
 * Keeps a borrowed pointer to the sync port that arrives by setup message and derives transport
 * starts and phase increments from the port's current state. Until a port has arrived the pointer
 * is null, and the answers are "not started" and an increment of 0.
 */
#include "modules/voice/HostSyncedLfo.h"

#include "modular/CSyncInputPort.h"
#include "modular/setup_messages.h"
#include "modules/voice/LfoWaveform.h"
#include "modules/voice/lfo_choices.h"

void HostSyncedLfo::resetSmoothing()
{
    StandardModule::resetSmoothing();
}

int HostSyncedLfo::acceptsMessage(int kind)
{
    return kind == SETUP_HOST_SYNC ? 1 : 0;
}

int HostSyncedLfo::handleMessage(int kind, va_list &args)
{
    if (kind == SETUP_HOST_SYNC)
        transport = setup_read_host_sync(args);
    return 0;
}

bool HostSyncedLfo::transportStarted()
{
    const bool playing = transport != nullptr && transport->current.playing != 0;
    // Only the step from stopped to playing counts: stopped, playing, playing answers false, true,
    // false. A second call in the same block would miss the start.
    const bool started = playing && !wasPlaying;
    wasPlaying = playing;
    return started;
}

float HostSyncedLfo::syncedIncrement(int index) const
{
    return transport != nullptr ? lfo_synced_increment(transport->current.tempo, sampleRate, index)
                                : 0.0f;
}

float HostSyncedLfo::chooseWaveform(LfoWaveform &waveform, int choice)
{
    waveform.kind = lfo_waveform_kind(choice);
    // Sample and hold runs its phase at double speed: two new values per cycle of the rate.
    return choice == LFO_SAMPLE_AND_HOLD_CHOICE ? 2.0f : 1.0f;
}
