// CPU time savers: a saver puts the modules that share it to sleep once the signal it watches has
// stayed below a threshold for a delay, and a chain of wake links lets a starting voice wake the
// savers behind the polyphonic section. Savers and links belong to the graph host.
#pragma once

#include <stdint.h>

struct t_wake_link;

typedef struct t_time_saver
{
    int32_t delay;            // samples of silence before sleeping; the countdown's reload value
    float threshold;          // level at which signal counts as present
    int32_t countdown;        // samples of silence left before sleeping
    uint8_t awake;            // 1 while its modules are processed normally
    struct t_wake_link *link; // where waking continues; may be null
    float level;              // level follower: level = 0.95 level + 0.05 x per sample
    struct t_wake_link *hold; // while its count is not 0 the analyzer leaves this saver alone
} t_time_saver;

typedef struct t_wake_link
{
    t_time_saver *savers;    // the voice savers that lead here (one per voice)
    int32_t count;           // savers behind this link that are awake
    int32_t maximum;         // upper bound of count: the number of voices
    int32_t default_delay;   // samples, for voice savers made later
    float default_threshold; // for voice savers made later
    t_time_saver *next;      // the saver to wake next; may be null
} t_wake_link;

// Follows the chain from a link: counts one more awake saver behind each link (up to its
// maximum), reloads each next saver's countdown, and stops at a saver that was already awake.
void time_saver_wake(t_wake_link *link);
// Wakes one saver: reloads its countdown and, when it slept, marks it awake and follows its chain.
void time_saver_wake_saver(t_time_saver *saver);
// An awake saver goes to sleep and is counted out of its link.
void time_saver_sleep(t_time_saver *saver);
// A graph reset: the countdown is cleared and the saver sleeps.
void time_saver_reset(t_time_saver *saver);
