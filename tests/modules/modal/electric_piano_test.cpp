// The electric-piano voice: its defaults, the mallet's strike delay, the damper bursts and the
// sustain pedal, release against choke, the pick-up's latching and model fade, and the values it
// refuses.
#include "modular/midi_bus.h"
#include "modular/setup_messages.h"
#include "modules/modal/creators.h"
#include "modules/modal/electric_piano.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

namespace
{
// A voice at 44.1 kHz played one sample at a time.
struct Piano
{
    // Must stay declared before x, whose initialiser reads b.m.
    ModuleBench b{create_electric_piano("44100 512 ep")};
    t_electric_piano *x = (t_electric_piano *)b.m;

    // One sample; velocity in -1..1. The output.
    float step(float gate, float pitch = 0.0f, float velocity = 1.0f)
    {
        // Only sample 0 of each input is written, because process(1) consumes a single sample.
        b.in[0][0] = gate;
        b.in[1][0] = pitch;
        b.in[2][0] = velocity;
        b.process(1);
        return b.out[0][0];
    }
    // Leaves the velocity at its default of 1 and drops the output.
    void hold(int samples, float gate, float pitch = 0.0f)
    {
        for (int i = 0; i < samples; ++i)
            step(gate, pitch);
    }
    void set(int id, float v) { b.set(id, MESSAGE_VALUE, v); }
    // Reads the parameter object; the tests compare it with the model state in x to see that a
    // value was both stored and applied.
    float value(int id) { return electric_piano_parameter(x, id)->getValue(); }
};

// The tone's a2 when choked at pitch 0: w from the held tuning, then 586.703613 per second.
float choked_tone_a2(const t_fork_model &f)
{
    // omega is in radians per sample and d0 is ln 2 times the damping per sample; the root of
    // their summed squares gives w.
    const float w0 = f.tone.omega, d0 = 0.693147181f * f.tone.damping_per_sample;
    const float w = sqrtf(w0 * w0 + d0 * d0);
    // For a small w, sin(w) / w is close to 1, so d is about 0.0133 and the returned a2 about
    // 0.974.
    const float d = 586.703613f / 44100.0f * sinf(w) / w;
    return (1.0f - d) / (1.0f + d);
}

// A bus whose channel 1 has the sustain pedal down, handed to the voice.
struct PedalBus
{
    t_midi_bus *bus = midi_bus_new();
    explicit PedalBus(t_module *m)
    {
        // Index 0 stands for channel 1, the one whose damper is pressed below.
        midi_bus_subscribe(bus, 0);
        bus->states[0]->damper = 1;
        EXPECT_EQ(m->handle_message(m, SETUP_MIDI_IN, bus, 0), 1);
    }
    ~PedalBus() { midi_bus_free(bus); }
};
} // namespace

TEST(ElectricPiano, CreationLeavesTheDefaultsAppliedThroughTheParameters)
{
    Piano p;
    ASSERT_NE(p.x, nullptr);
    EXPECT_STREQ(p.b.m->type_name, "electric_piano");
    const t_fork_model &f = p.x->tine_model;
    EXPECT_NEAR(f.tine.tine_level, 0.7071f, 1e-4f);
    EXPECT_NEAR(f.tine.partial_level, 0.7071f, 1e-4f);
    EXPECT_FLOAT_EQ(f.release_time, 0.3f);
    EXPECT_FLOAT_EQ(f.tone.damping, 5.0f);
    EXPECT_FLOAT_EQ(f.noise.damping_per_sample, 1000.0f / 44100.0f);
    // 12081.9707 radians per second is about 1923 Hz; dividing by the rate gives radians per
    // sample.
    EXPECT_FLOAT_EQ(f.tine.omega, 12081.9707f / 44100.0f);
    EXPECT_NEAR(f.tone.omega * 44100.0 / (2.0 * M_PI), 261.6, 0.1);
    EXPECT_FLOAT_EQ(p.x->pickup_state.amp_in_half, 0.25f);
    EXPECT_FLOAT_EQ(p.x->pickup_state.amp_out, 0.5f);
    // 441 samples are 10 ms at 44.1 kHz, the length of one half of a model fade.
    EXPECT_EQ(p.x->switcher.rampLength, 441);
    EXPECT_EQ(p.b.m->accepts_message(p.b.m, SETUP_MIDI_IN), 1);
    EXPECT_EQ(p.b.m->params->count, 26);
    // The list must run in id order from 1 without gaps.
    int id = 1;
    for (t_param_node *n = p.b.m->params->first; n != nullptr; n = n->next)
        EXPECT_EQ(n->parameter->getIndex(), id++);
    EXPECT_FLOAT_EQ(p.value(EP_MALLET_STIFFNESS), 500.0f);
    p.set(EP_MALLET_STIFFNESS, 30000.0f); // bounded by half the rate
    EXPECT_FLOAT_EQ(p.value(EP_MALLET_STIFFNESS), 22050.0f);

    // The balance moves the tine's amplitude along a quarter circle.
    const struct
    {
        float balance, tine, partial;
    } split[] = {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.70711f, 0.70711f}, {1.0f, 0.0f, 1.0f}};
    // With amplitude 2 the two levels are 2 cos and 2 sin of (balance + 1) * 45 degrees, so
    // balance 0 gives 1.4142 for each and their squares always sum to 4.
    p.set(EP_TINE_AMP, 2.0f);
    for (const auto &c : split)
    {
        p.set(EP_TINE_BALANCE, c.balance);
        EXPECT_NEAR(f.tine.tine_level, 2.0f * c.tine, 1e-4f) << c.balance;
        EXPECT_NEAR(f.tine.partial_level, 2.0f * c.partial, 1e-4f) << c.balance;
    }
}

TEST(ElectricPiano, TheMalletStrikesAfterADelayThatPitchShortens)
{
    const struct
    {
        float pitch;
        // The delay halves with each octave and is truncated: 111 samples at pitch 0 become 55 at
        // pitch 1, about 1.07 and so 1 at 6.7, and about 0.93 and so 0 at 6.9.
        int strike; // samples after the gate's rising sample
    } cases[] = {{0.0f, 111}, {1.0f, 55}, {-1.0f, 222}, {6.7f, 1}, {6.9f, 0}};
    for (const auto &c : cases)
    {
        Piano p;
        int at = -1;
        // 400 samples outlast the longest delay of 222; without a strike, at stays -1 and the
        // comparison fails.
        for (int i = 0; i < 400 && at < 0; ++i)
        {
            p.step(1.0f, c.pitch);
            if (p.x->mallet_state.stage4 > 1e-12f)
                at = i;
        }
        EXPECT_EQ(at, c.strike) << c.pitch;
        EXPECT_EQ(p.x->mallet_state.strike_pending, 0);
    }
}

TEST(ElectricPiano, TheGateFallReleasesOrChokesAndTheDamperBurstsUnlessThePedalIsDown)
{
    const struct
    {
        bool pedal;
        float velocity; // at the fall
        bool choke, press_burst, release_burst;
    } cases[] = {
        {false, 1.0f, false, true, true},
        {true, 1.0f, true, false, false},
        {false, -1.0f, true, true, false}, // velocity 0: choked, and the release burst is 0
    };
    for (const auto &c : cases)
    {
        Piano p;
        p.set(EP_DAMPER_STRENGTH, 1.0f);
        // The pedal has to be down before the first step, since the press burst is decided on the
        // gate's rising sample.
        PedalBus *bus = c.pedal ? new PedalBus(p.b.m) : nullptr;
        p.step(1.0f);
        EXPECT_EQ(p.x->damper_state.envelope_1 > 1e-6f, c.press_burst) << c.pedal;
        p.hold(300, 1.0f);
        // The press burst may not have died away yet, so the release burst is measured as a rise
        // above what is left of it.
        const float before = p.x->damper_state.envelope_1;
        p.step(0.0f, 0.0f, c.velocity);
        EXPECT_EQ(p.x->damper_state.envelope_1 > before + 1e-6f, c.release_burst) << c.velocity;
        // Checked in both directions: a plain release must leave a2 away from the choked value.
        EXPECT_EQ(fabsf(p.x->tine_model.tone.a2 - choked_tone_a2(p.x->tine_model)) < 1e-6f, c.choke)
            << c.pedal << ' ' << c.velocity;
        // The voice was handed this bus, so it is freed only after the last step of the case.
        delete bus;
    }
}

TEST(ElectricPiano, AFallRightAfterAPitchChangeChokesAtTheOldPitch)
{
    Piano moved, still;
    moved.hold(50, 1.0f, 0.0f);
    still.hold(50, 1.0f, 0.0f);
    moved.step(0.0f, 1.0f);
    // The reference voice is choked by velocity -1 with its pitch unchanged, which gives the
    // coefficients the moved voice must match.
    still.step(0.0f, 0.0f, -1.0f);
    const t_fork_section &a = moved.x->tine_model.tone, &b = still.x->tine_model.tone;
    EXPECT_FLOAT_EQ(a.b0, b.b0);
    EXPECT_FLOAT_EQ(a.a1, b.a1);
    EXPECT_FLOAT_EQ(a.a2, b.a2);
    EXPECT_FLOAT_EQ(a.a2, choked_tone_a2(moved.x->tine_model));
}

TEST(ElectricPiano, PickUpChangesWaitForTheNextGateRise)
{
    Piano plain, changed;
    for (int i = 0; i < 1200; ++i)
    {
        // The change comes in mid-note; the gate then falls at 600 and rises at 700, so both
        // voices must agree through the rest of the note and its release, up to sample 699.
        if (i == 300)
        {
            changed.set(EP_PICK_UP_DISTANCE, 3.0f);
            changed.set(EP_PICK_UP_AMP_OUT, 2.0f);
        }
        const float gate = i < 600 || i >= 700 ? 1.0f : 0.0f;
        const float a = plain.step(gate), b = changed.step(gate);
        if (i < 700)
        {
            ASSERT_NEAR(a, b, 1e-5f * fabsf(a) + 1e-12f) << i;
        }
    }
    EXPECT_FLOAT_EQ(changed.x->pickup_state.latched_distance, 3.0f);
    float difference = 0.0f;
    // The last rise was 500 samples ago, so the new distance and output level are in use and the
    // voices must differ.
    for (int i = 0; i < 200; ++i)
        difference = fmaxf(difference, fabsf(plain.step(1.0f) - changed.step(1.0f)));
    EXPECT_GT(difference, 1e-4f);
}

TEST(ElectricPiano, AModelSwitchFadesOutSwitchesAndFadesBackIn)
{
    Piano p;
    const t_smooth_var &fade = p.x->switcher;
    p.set(EP_PICK_UP_MODEL, 0.9f); // truncated to 0: no switch
    EXPECT_EQ(p.x->pickup_state.selected_model, 0);
    EXPECT_EQ(fade.remaining, 0);
    p.set(EP_PICK_UP_MODEL, 1.0f);
    EXPECT_EQ(p.x->pickup_state.selected_model, 1);
    // One sample short of the 441-sample ramp: the level is still above zero and the old model is
    // still heard. The next step reaches zero and switches, so the change falls on a silent
    // sample.
    p.hold(440, 1.0f);
    EXPECT_GT(fade.current, 0.0f);
    EXPECT_EQ(p.x->pickup_state.active_model, 0);
    p.step(1.0f);
    EXPECT_EQ(p.x->pickup_state.active_model, 1);
    EXPECT_FLOAT_EQ(fade.current, 0.0f);
    p.hold(440, 1.0f);
    EXPECT_LT(fade.current, 1.0f);
    p.step(1.0f);
    EXPECT_FLOAT_EQ(fade.current, 1.0f);
    EXPECT_FLOAT_EQ(p.x->pickup_state.output_gain, 0.5f); // re-latched for model 1

    // Back to the heard model during the fade-out: full level at once, no switch.
    p.set(EP_PICK_UP_MODEL, 0.0f);
    p.hold(100, 1.0f);
    p.set(EP_PICK_UP_MODEL, 1.0f);
    EXPECT_FLOAT_EQ(fade.current, 1.0f);
    // Longer than a whole fade out and in (882 samples), so a switch still waiting would show up
    // here.
    p.hold(1000, 1.0f);
    EXPECT_EQ(p.x->pickup_state.active_model, 1);
    EXPECT_FLOAT_EQ(fade.current, 1.0f);
}

TEST(ElectricPiano, ZeroDistanceZeroReleaseTimeAndNonFiniteValuesAreRefused)
{
    Piano p;
    p.set(EP_PICK_UP_DISTANCE, 0.0f);
    p.set(EP_RELEASE_TIME, 0.0f);
    // A zero distance is tried as a plain value, as a MIDI integer and, below, from a state text,
    // so each route has to refuse it.
    p.b.set(EP_PICK_UP_DISTANCE, MESSAGE_MIDI_INT, 0.0f);
    p.set(EP_TONE_DAMPING, INFINITY);
    p.b.set(EP_TONE_AMP, MESSAGE_MIDI_FLOAT, NAN);
    load_text(p.b.m, "pick_up_distance_param 0 fork_release_time_param nan");
    EXPECT_FLOAT_EQ(p.value(EP_PICK_UP_DISTANCE), 1.0f);
    EXPECT_FLOAT_EQ(p.x->pickup_state.distance, 1.0f);
    EXPECT_FLOAT_EQ(p.value(EP_RELEASE_TIME), 0.3f);
    EXPECT_FLOAT_EQ(p.x->tine_model.release_time, 0.3f);
    EXPECT_FLOAT_EQ(p.x->tine_model.tone.damping, 5.0f);
    EXPECT_FLOAT_EQ(p.x->tine_model.tone.amplitude, 1.0f);
    // A valid value must still get through after the refusals.
    p.set(EP_PICK_UP_DISTANCE, 2.0f);
    EXPECT_FLOAT_EQ(p.x->pickup_state.distance, 2.0f);
    float peak = 0.0f;
    for (int i = 0; i < 3000; ++i)
    {
        const float y = p.step(i < 1500 ? 1.0f : 0.0f, 0.0f, i < 1500 ? 1.0f : 0.5f);
        ASSERT_TRUE(isfinite(y)) << i;
        peak = fmaxf(peak, fabsf(y));
    }
    // Silence would pass the finite check too, so the note must also have sounded.
    EXPECT_GT(peak, 1e-4f);

    for (const char *text : {"", "44100", "44100 512", "fast 512 ep", "0 512 ep", "-1 512 ep"})
        EXPECT_EQ(create_electric_piano(text), nullptr) << '"' << text << '"';
}

TEST(ElectricPiano, ResetSilencesTheVoiceAndEndsAFadeAtFullLevel)
{
    Piano p;
    // Runs past the strike at sample 111, so the voice is ringing when it is reset.
    p.hold(300, 1.0f);
    p.set(EP_PICK_UP_MODEL, 1.0f);
    // Ten samples into the fade-out model 0 is still active; the reset has to complete the switch
    // as well as restore the level.
    p.hold(10, 1.0f);
    p.b.m->reset(p.b.m);
    EXPECT_FLOAT_EQ(p.x->switcher.current, 1.0f);
    EXPECT_EQ(p.x->pickup_state.active_model, 1);
    EXPECT_EQ(p.x->tine_model.note_on, 0);
    // The countdown is back at the full delay for pitch 0.
    EXPECT_EQ(p.x->mallet_state.strike_countdown, 111);
    EXPECT_LT(fabsf(p.step(0.0f)), 1e-12f);
}

TEST(ElectricPiano, ARiseOnWhichAPendingStrikeComesAtOnceStrikesOnlyOnce)
{
    // A rise at pitch 0 leaves a strike pending; the next rise, high enough to strike on its own
    // sample, takes it over instead of leaving it to strike again on the following one.
    Piano p;
    // Twenty samples in all, fewer than the delay of 111, so the strike is still pending after the
    // gate has fallen.
    p.hold(10, 1.0f);
    p.hold(10, 0.0f);
    EXPECT_EQ(p.x->mallet_state.strike_pending, 1);
    int strikes = 0;
    // 300 samples also cover the moment the first strike was due, so a leftover one would be
    // counted as a second.
    for (int i = 0; i < 300; ++i)
    {
        // Read before the step overwrites it. The stage is a one-pole filter, so its new value
        // plus low_feedback times the old one leaves just the input it took in.
        const float before = p.x->mallet_state.stage1;
        p.step(1.0f, 7.0f);
        // What the first stage took in beyond its own decay.
        strikes += p.x->mallet_state.stage1 + p.x->mallet_state.low_feedback * before > 1e-9f;
    }
    EXPECT_EQ(strikes, 1);
}
