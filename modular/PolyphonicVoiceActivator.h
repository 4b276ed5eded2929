// Base of modules that start voices: holds the graph's voice link (setup message
// poly_cpu_time_saver), whose savers are the per-voice CPU time savers in voice order.
#pragma once

#include "modular/time_saver.h"

class PolyphonicVoiceActivator
{
public:
    void setVoiceLink(t_wake_link *link) { voiceLink = link; }
    t_wake_link *getVoiceLink() const { return voiceLink; }
    // Wakes voice v's saver with its chain; nothing without a link or beyond its voices.
    void wakeVoice(int v)
    {
        if (voiceLink != nullptr && voiceLink->savers != nullptr && v >= 0 &&
            v < voiceLink->maximum)
            time_saver_wake_saver(&voiceLink->savers[v]);
    }

protected:
    t_wake_link *voiceLink = nullptr;
};
