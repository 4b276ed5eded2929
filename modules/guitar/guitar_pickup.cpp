// Two magnetic pickups on a string's travelling waves: inputs 1 and 2 (the plus and minus waves)
// fill two rings, each pickup sums taps of them at delays set by its position on the string and
// filters the sum with its coil's resonant low-pass. Input 3 is copied out while switched off.
#include "modules/guitar/guitar_pickup.h"

#include "modular/module.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/wires.h"
#include "modules/guitar/creators.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Models a pickup's position as delayed reads from two rings. When the control record is marked as
// changed, process copies the parameters into the _read fields and the ramp targets. The control
// tick, run inside the sample loop, then carries them into the _used fields, the coil filters and
// the taps. Both coils share the rings and one write index, and a sounding coil moves its taps on
// by one per sample, so their distance behind that index holds. Creation and reset ask for a snap,
// which is handed to the ramps with their new targets.
static float guitar_pickup_reference(float semitones)
{
    return 261.625f * exp2f(semitones / 12.0f);
}

// A delay in samples held within the ring, whatever the reference frequency.
static int guitar_pickup_delay(float d)
{
    // Written as a negated test so that a NaN delay also gives 0 instead of reaching the integer
    // conversion.
    if (!(d > 0.0f))
        return 0;
    // The longest delay is 4095 samples: 4096 would wrap round to the newest sample. Comparing
    // before the cast also keeps huge or infinite delays out of the conversion.
    return d < (float)GP_RING_MASK ? (int)d : GP_RING_MASK;
}

// Sets the four taps relative to the current write index. This must run before the sample at that
// index is stored, so that a tap equal to write reads the sample arriving now, a delay of 0.
static void guitar_pickup_place(t_guitar_pickup *x, int *taps, float p)
{
    // Samples in half a period of f_ref: at 48000 Hz and 261.625 Hz this is 91.73, so a single
    // coil at position 0.063 delays the plus wave by 2 x 0.063 x 91.73 = 11.56, cut to 11 samples.
    const float X = x->sample_rate / (2.0f * x->f_ref);
    const int i = x->write;
    if (x->type_used == GP_HUMBUCKER)
    {
        // The two coils sit 0.016 either side of the position. With X = 91.73 and p = 0.063 the
        // delays are 11, 2 and 14 samples, and the last tap has none.
        const float pa = p - 0.016f, pb = p + 0.016f;
        taps[0] = (i - guitar_pickup_delay((pa + pb) * X)) & GP_RING_MASK;
        taps[1] = (i - guitar_pickup_delay((pb - pa) * X)) & GP_RING_MASK;
        taps[2] = (i - guitar_pickup_delay(2.0f * pb * X)) & GP_RING_MASK;
    }
    else
    {
        taps[0] = (i - guitar_pickup_delay(2.0f * p * X)) & GP_RING_MASK;
        taps[1] = i;
        taps[2] = i;
    }
    taps[3] = i;
}

// Only gathers values: the ramps get new targets, while type, switch and positions wait in the
// _read fields until the next control tick applies them in one step.
static void guitar_pickup_take_controls(t_guitar_pickup *x)
{
    x->type_read = x->type.getMidiValue();
    x->switch_read = x->selector.getMidiValue();
    x->neck.position_read = x->neck.position.getValue();
    x->bridge.position_read = x->bridge.position.getValue();
    const bool snap = x->control.snap != 0;
    guitar_ramp_take(&x->neck.frequency_ramp, x->neck.frequency.getValue(), snap);
    guitar_ramp_take(&x->neck.q_ramp, x->neck.q.getValue(), snap);
    guitar_ramp_take(&x->neck.volume_ramp, x->neck.volume.getValue(), snap);
    guitar_ramp_take(&x->bridge.frequency_ramp, x->bridge.frequency.getValue(), snap);
    guitar_ramp_take(&x->bridge.q_ramp, x->bridge.q.getValue(), snap);
    guitar_ramp_take(&x->bridge.volume_ramp, x->bridge.volume.getValue(), snap);
    guitar_ramp_take(&x->trim_ramp, x->trim.getValue(), snap);
    if (snap)
        x->control.countdown = 0;
    x->control.changed = 0;
    x->control.snap = 0;
}

// Moves the ramps one step and redesigns the low-pass only if frequency or Q has moved. The filter
// memories w1 and w2 are kept, so a sweep runs on without a break in the sound.
static void guitar_pickup_coil_tick(t_guitar_pickup_coil *c, float rate)
{
    c->frequency_ramp.step();
    c->q_ramp.step();
    c->volume_ramp.step();
    if (c->frequency_ramp.current != c->frequency_used || c->q_ramp.current != c->q_used)
    {
        c->frequency_used = c->frequency_ramp.current;
        c->q_used = c->q_ramp.current;
        c->lowpass = guitar_lowpass_design(c->frequency_used, c->q_used, rate);
    }
}

static void guitar_pickup_control_tick(t_guitar_pickup *x)
{
    guitar_pickup_coil_tick(&x->neck, x->sample_rate);
    guitar_pickup_coil_tick(&x->bridge, x->sample_rate);
    x->trim_ramp.step();
    // trim_used and bridge_gain must agree, as the power is taken only on a change: +6 dB gives
    // 1.995 and -10 dB gives 0.316.
    if (x->trim_ramp.current != x->trim_used)
    {
        x->trim_used = x->trim_ramp.current;
        x->bridge_gain = powf(10.0f, x->trim_used / 20.0f);
    }
    // The switch belongs in this test because a coil that is switched out stops moving its taps
    // while write runs on. Going from Neck to Both must therefore place the bridge taps afresh.
    if (x->switch_read != x->switch_used || x->type_read != x->type_used ||
        x->neck.position_read != x->neck.position_used ||
        x->bridge.position_read != x->bridge.position_used)
    {
        x->switch_used = x->switch_read;
        x->type_used = x->type_read;
        x->neck.position_used = x->neck.position_read;
        x->bridge.position_used = x->bridge.position_read;
        guitar_pickup_place(x, x->neck.taps, x->neck.position_used);
        guitar_pickup_place(x, x->bridge.taps, x->bridge.position_used);
    }
}

// One pickup's sample: its taps summed, filtered by its coil, its read positions moved on.
static float guitar_pickup_coil_sample(t_guitar_pickup *x, t_guitar_pickup_coil *c)
{
    // For a single coil the plus wave is read late and the minus wave as it arrives. The
    // difference between the two delays is what makes the tone depend on position.
    float s = x->plus[c->taps[0]] + x->minus[c->taps[1]];
    if (x->type_used == GP_HUMBUCKER)
        s += x->plus[c->taps[2]] + x->minus[c->taps[3]];
    // All four taps move whatever the type, so each keeps its distance behind write, which process
    // advances once per sample.
    for (int k = 0; k < 4; ++k)
        c->taps[k] = (c->taps[k] + 1) & GP_RING_MASK;
    const t_guitar_lowpass &f = c->lowpass;
    // Direct form II with the numerator 1, 2, 1 scaled by b0, which puts a double zero at half the
    // sample rate.
    const float w = s - f.a1 * c->w1 - f.a2 * c->w2;
    const float y = f.b0 * (w + 2.0f * c->w1 + c->w2);
    c->w2 = c->w1;
    c->w1 = w;
    return y;
}

static void guitar_pickup_process(t_module *m, int n)
{
    t_guitar_pickup *x = (t_guitar_pickup *)m;
    float *out = module_output(m, 1);
    // While off, neither write nor the taps move, so they are still in step when processing
    // resumes, and the rings hold what they held before. memmove allows the input and output
    // buffers to overlap.
    if (x->on_off.getMidiValue() == 0)
    {
        memmove(out, module_input(m, 3), (size_t)n * sizeof *out);
        return;
    }
    if (x->control.changed)
        guitar_pickup_take_controls(x);
    const float *plus = module_input(m, 1), *minus = module_input(m, 2);
    for (int k = 0; k < n; ++k)
    {
        // The tick comes before the store and the reads: new taps are placed against this sample's
        // write index, and the switch is read after it may have changed.
        if (guitar_control_due(&x->control))
            guitar_pickup_control_tick(x);
        // Both waves are stored before the coils read, since a tap with no delay points at this
        // very slot.
        x->plus[x->write] = plus[k];
        x->minus[x->write] = minus[k];
        const int choice = x->switch_used;
        // The comparisons rely on the order Neck 0, Both 1, Bridge 2. The coil not chosen is not
        // run, so its filter memories and taps stay as they are.
        const float y1 = choice <= GP_BOTH ? guitar_pickup_coil_sample(x, &x->neck) : 0.0f;
        const float y2 = choice >= GP_BOTH ? guitar_pickup_coil_sample(x, &x->bridge) : 0.0f;
        // The trim acts on the bridge alone. With Both and no trim, two equal signals of 1 give
        // 0.7072136 x 2 = 1.414.
        if (choice == GP_NECK)
            out[k] = y1;
        else if (choice == GP_BRIDGE)
            out[k] = x->bridge_gain * y2;
        else
            out[k] = 0.7072136f * (y1 + x->bridge_gain * y2);
        x->write = (x->write + 1) & GP_RING_MASK;
    }
}

// The write index and taps may stay where they are, because with both rings zeroed each position
// reads silence.
static void guitar_pickup_clear_sound(t_guitar_pickup *x)
{
    x->neck.w1 = x->neck.w2 = x->bridge.w1 = x->bridge.w2 = 0.0f;
    memset(x->plus, 0, sizeof x->plus);
    memset(x->minus, 0, sizeof x->minus);
}

static void guitar_pickup_reset(t_module *m)
{
    t_guitar_pickup *x = (t_guitar_pickup *)m;
    x->control.changed = 1;
    x->control.snap = 1;
    x->control.countdown = 0;
    guitar_pickup_clear_sound(x);
}

// f_ref is worked out at once, but the taps follow it only when guitar_pickup_place next runs.
static void guitar_pickup_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_guitar_pickup *x = (t_guitar_pickup *)m;
    guitar_control_report(&x->control, how);
    if (id == GP_SEMITONE_OFFSET)
        x->f_ref = guitar_pickup_reference(x->semitone_offset.getValue());
}

// An offset that is no finite number would leave the reference frequency without meaning.
static int guitar_pickup_set_parameter(t_module *m, t_message *message)
{
    // The message is dropped with a 0 before the default handler can store the value, so
    // guitar_pickup_reference is not fed a NaN or infinity from here.
    if (message->id == GP_SEMITONE_OFFSET &&
        (message->kind == MESSAGE_VALUE || message->kind == MESSAGE_MIDI_FLOAT) &&
        !isfinite(message->value.f))
        return 0;
    return module_set_parameter_default(m, message);
}

// The list must match the one given to construct_members in create_guitar_pickup: a parameter
// added to the record belongs in both.
static void guitar_pickup_destroy(t_module *m)
{
    t_guitar_pickup *x = (t_guitar_pickup *)m;
    destroy_members(&x->on_off, &x->type, &x->selector, &x->neck.frequency, &x->neck.q,
                    &x->neck.position, &x->neck.volume, &x->bridge.frequency, &x->bridge.q,
                    &x->bridge.position, &x->bridge.volume, &x->trim, &x->semitone_offset);
}

// "rate buffer offset name"; without the offset it is 0.
static bool guitar_pickup_read_text(const char *text, float *rate, float *semitones, char name[64])
{
    if (text == nullptr)
        return false;
    int buffer_size = 0;
    *semitones = 0.0f;
    name[0] = '\0';
    // "48000 64 -12 lead" fills four fields. "48000 64 lead" stops at two because the name is no
    // number, and is read again below. Three fields mean an offset without a name, which is
    // refused.
    const int fields = text_scan(text, "%f %d %f %63s", rate, &buffer_size, semitones, name);
    if (fields < 2 || fields == 3)
        return false;
    if (fields == 2)
    {
        *semitones = 0.0f;
        if (text_scan(text, "%*f %*d %63s", name) != 1)
            return false;
    }
    return isfinite(*rate) && *rate > 0.0f && isfinite(*semitones) && name[0] != '\0';
}

// base is the position's id and the others follow it: 16 gives 17 for frequency, 18 for Q and 19
// for volume. The ids in the header must keep this spacing.
static void guitar_pickup_init_coil(t_guitar_pickup_coil *c, int base, const char *suffix,
                                    float position)
{
    char name[32];
    snprintf(name, sizeof name, "frequency%s", suffix);
    c->frequency.init(base + 1, 2000.0f, 8000.0f, 5000.0f, name, 1);
    snprintf(name, sizeof name, "Q%s", suffix);
    c->q.init(base + 2, 0.5f, 2.0f, 0.9f, name, 1);
    snprintf(name, sizeof name, "position%s", suffix);
    // The lower limit of 0.03 keeps a humbucker's nearer coil, at position - 0.016, above 0.
    c->position.init(base, 0.03f, 0.27f, position, name, 1);
    snprintf(name, sizeof name, "volume%s", suffix);
    c->volume.init(base + 3, 0.0f, 1.0f, 1.0f, name, 1);
    // Holds until the first design; in the zeroed record a b0 of 0 would mute the coil.
    c->lowpass.b0 = 1.0f;
}

static void guitar_pickup_register_coil(t_module *m, t_guitar_pickup_coil *c)
{
    module_add_parameter(m, &c->frequency, 0);
    module_add_parameter(m, &c->q, 0);
    module_add_parameter(m, &c->position, 0);
    module_add_parameter(m, &c->volume, 0);
}

t_module *create_guitar_pickup(const char *text)
{
    float rate = 0.0f, semitones = 0.0f;
    char name[64];
    if (!guitar_pickup_read_text(text, &rate, &semitones, name))
        return nullptr;
    // Zeroed memory gives silent rings and filters and _used values of 0. The default frequency, Q
    // and positions differ from 0, so the first control tick designs both filters and places the
    // taps.
    t_guitar_pickup *x = (t_guitar_pickup *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->on_off, &x->type, &x->selector, &x->neck.frequency, &x->neck.q,
                      &x->neck.position, &x->neck.volume, &x->bridge.frequency, &x->bridge.q,
                      &x->bridge.position, &x->bridge.volume, &x->trim, &x->semitone_offset);
    t_module *m = &x->module;
    module_init(m, 3, 1);
    x->sample_rate = rate;
    m->process = guitar_pickup_process;
    m->reset = guitar_pickup_reset;
    m->parameter_changed = guitar_pickup_parameter_changed;
    m->set_parameter = guitar_pickup_set_parameter;
    m->destroy = guitar_pickup_destroy;
    module_set_names(m, "guitar_pickup", name);

    x->on_off.init(GP_ON_OFF, 1, "on_off", "Off", "On");
    x->type.init(GP_TYPE, 0, "type", "Single Coil", "Humbucker");
    x->selector.init(GP_SWITCH, 0, "switch", "Neck", "Both", "Bridge");
    guitar_pickup_init_coil(&x->neck, GP_POSITION1, "1", 0.063f);
    guitar_pickup_init_coil(&x->bridge, GP_POSITION2, "2", 0.23f);
    x->trim.init(GP_TRIM2, -10.0f, 10.0f, 0.0f, "trim2", 1);
    module_add_parameter(m, &x->on_off, 0);
    module_add_parameter(m, &x->type, 0);
    module_add_parameter(m, &x->selector, 0);
    guitar_pickup_register_coil(m, &x->neck);
    guitar_pickup_register_coil(m, &x->bridge);
    // trim2 shares volume2's id: it takes that node, so volume2 is out of reach of messages.
    module_add_parameter(m, &x->trim, 0);
    module_add_parameter(m, &x->trim, PARAM_NOT_SAVED);
    x->semitone_offset.init(GP_SEMITONE_OFFSET, "semitone_offset", semitones);
    module_add_parameter(m, &x->semitone_offset, PARAM_NOT_LOADED);

    // Matches the zeroed trim_used, as 0 dB is a gain of 1. With the trim left at 0 the control
    // tick would not compute it, and the bridge would stay silent.
    x->bridge_gain = 1.0f;
    x->control.changed = 1;
    x->control.snap = 1;
    // Set here from the creation text, because guitar_pickup_place divides by it.
    x->f_ref = guitar_pickup_reference(semitones);
    return m;
}
