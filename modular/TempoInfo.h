// Tempo, play state and musical position as the host reports them (HostTimeInfo) and as the sync
// ports keep them for tempo-synced modules (TempoInfo); samples per beat = rate / tempo x 60.
#pragma once

#include <stdint.h>

struct HostTimeInfo
{
    uint8_t playing = 0;
    double position = 0.0; // beats at the start of the chunk
    double tempo = 120.0;  // beats per minute
};

struct TempoInfo
{
    uint8_t playing = 0;
    float tempo = 120.0f;  // beats per minute
    double position = 0.0; // beats

    float samplesPerBeat(float rate) const;
    // Beats covered by n frames; 0 when the tempo or rate give no finite number.
    float beatsIn(int n, float rate) const;
    double positionAfter(int n, float rate) const;
};
