// Analyzer of one CPU time saver: runs the saver's level follower over the outputs wired to its
// inputs, and clears those outputs' buffers when the saver falls asleep, since sleeping producers
// stop writing them.
#include "modular/InputLevelDetector.h"
#include "modular/creators.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/time_saver.h"
#include "platform/text_scan.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

// The largest sub-block the graph renders; every signal buffer holds at least this many samples.
#define ANALYZER_CLEAR_LENGTH 512

typedef struct t_cpu_time_saver_analyzer
{
    t_module module;
    t_time_saver *saver; // null until the cpu_time_saver message arrives
} t_cpu_time_saver_analyzer;

static void cpu_time_saver_analyzer_process(t_module *m, int n)
{
    t_cpu_time_saver_analyzer *x = (t_cpu_time_saver_analyzer *)m;
    t_time_saver *saver = x->saver;
    if (saver == nullptr || !saver->awake || m->num_inputs <= 0)
        return;
    for (int i = 1; i <= m->num_inputs; ++i)
    {
        if (saver->hold != nullptr && saver->hold->count != 0)
            break;
        if (InputLevelDetector::process(saver, module_input_buffer(m, i), n))
            break;
    }
    if (saver->awake)
        return;
    for (int i = 1; i <= m->num_inputs; ++i)
    {
        float *in = module_input_buffer(m, i);
        if (in != nullptr)
            memset(in, 0, ANALYZER_CLEAR_LENGTH * sizeof(float));
    }
}

static int cpu_time_saver_analyzer_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_CPU_TIME_SAVER;
}

static int cpu_time_saver_analyzer_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_CPU_TIME_SAVER)
        return 0;
    t_cpu_time_saver_analyzer *x = (t_cpu_time_saver_analyzer *)m;
    va_list args;
    va_start(args, kind);
    x->saver = setup_read_time_saver(args);
    va_end(args);
    return 1;
}

t_module *create_cpu_time_saver_analyzer(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0, inputs = 0;
    char name[64];
    if (text_scan(text, "%f %d %d %63s", &sample_rate, &buffer_size, &inputs, name) != 4 ||
        inputs < 0 || inputs > MODULE_MAX_PORTS)
        return nullptr;
    auto *x = (t_cpu_time_saver_analyzer *)calloc(1, sizeof(t_cpu_time_saver_analyzer));
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, inputs, 0);
    x->saver = nullptr;
    x->module.process = cpu_time_saver_analyzer_process;
    x->module.accepts_message = cpu_time_saver_analyzer_accepts_message;
    x->module.handle_message = cpu_time_saver_analyzer_handle_message;
    module_set_names(&x->module, "cpu_time_saver_analyzer", name);
    return &x->module;
}
