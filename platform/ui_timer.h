// Timers of the host's user-interface thread (what SetTimer without a window and KillTimer give):
// a timer belongs to the thread that started it and its procedure runs on that thread whenever
// the thread pumps its timers (the editor's idle does), at most once per pump and period.
#pragma once

#include <stdint.h>

typedef void (*t_ui_timer_proc)(uintptr_t timer_id);

// A new timer of the calling thread; its id is never 0. 0 when proc is null or period below 1.
uintptr_t ui_timer_start(int period_ms, t_ui_timer_proc proc);
// Stops the timer; unknown ids are ignored. Safe from inside the timer's own procedure.
void ui_timer_kill(uintptr_t timer_id);
// Runs the procedure of every due timer of the calling thread; answers how many ran.
int ui_timers_pump(void);
