// guitar_soundboard: creation, line lengths per size, the plate and body designs, the process,
// the inverted messages with the decay offset and its baking command, the queries and the state
// text; the process tests run the HT-3 body beside it where the two differ.
#include "modular/module_parameters.h"
#include "modules/guitar/creators.h"
#include "tests/modules/guitar/guitar_soundboard_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Drives a lone soundboard through messages, audio blocks and state text, then compares its
// record, output and listener messages with values worked out by hand or by formula. Most tests
// create a fresh module at 44100 Hz, so they start from size 2, a body rate of 50 and a plate rate
// of 30. saved and load carry the state text out and in, while decay_at and resonance_hz turn MIDI
// positions and filter coefficients back into rates and frequencies. Several checks rely on the
// line layout after a clear, where the read index is 0 and the write index equals the line length.
std::string saved(ModuleBench &b, const char *indent = "")
{
    std::ostringstream out;
    b.m->save_state(b.m, out, indent);
    return out.str();
}

// Appends the closing brace that ends a module's state block, so callers pass only the parameter
// lines.
void load(ModuleBench &b, const std::string &lines)
{
    std::istringstream in(lines + "\n}\n");
    b.m->load_state(b.m, in);
}

// Plain value along the body_decay / plate_decay curve at a MIDI position.
float decay_at(float midi)
{
    // Runs from 2 at MIDI 0 to 800 at MIDI 127. Nothing is clamped here, so a position above 127
    // gives more than 800 and the caller must keep within the scale.
    return 2.0f * powf(400.0f, midi / 127.0f);
}

// cos of a two-pole resonator's angle from its coefficients: a1 = -2 cos(t) / (1 + alpha) and
// a2 = (1 - alpha) / (1 + alpha).
float resonance_hz(const t_gsb_section &r, float fs)
{
    // 1 + a2 equals 2 / (1 + alpha), so the quotient cancels the damping and leaves cos(t) alone;
    // the angle then scales to Hz by fs / (2 pi).
    return acosf(-r.a[1] / (1.0f + r.a[2])) * fs / 6.2831853f;
}
} // namespace

TEST(GuitarSoundboard, CreationGivesLinesRatesPortsAndParameters)
{
    ModuleBench b(create_guitar_soundboard("44100 512 board"));
    ASSERT_NE(b.m, nullptr);
    t_guitar_soundboard *x = soundboard_record(b);
    EXPECT_STREQ(b.m->type_name, "guitar_soundboard");
    EXPECT_STREQ(b.m->name, "board");
    EXPECT_EQ(b.m->num_inputs, 8);
    EXPECT_EQ(b.m->num_outputs, 1);
    EXPECT_EQ(soundboard_lengths(b), (std::vector<int>{121, 141, 189, 218}));
    EXPECT_FLOAT_EQ(x->body_rate, 50.0f);
    EXPECT_FLOAT_EQ(x->plate_rate, 30.0f);
    EXPECT_FLOAT_EQ(x->body_amp_2.value, 0.7498942f);
    EXPECT_FLOAT_EQ(x->plate_tone.getUpperBound(), 0.8f);

    std::vector<int> ids;
    // Walks the list in its stored order, so the comparison below pins the order of the parameters
    // as well as their ids.
    for (t_param_node *node = b.m->params->first; node != nullptr; node = node->next)
    {
        ids.push_back(node->parameter->getIndex());
        EXPECT_EQ(node->flags, 0);
    }
    EXPECT_EQ(ids, (std::vector<int>{20, 1, 3, 5, 4, 8080, 8081}));
    EXPECT_FLOAT_EQ(x->body_tone.getValue(), 0.04f);

    // Plate loss filters: one pole, gain exp(-30 N / fs) at 0 Hz; the pole from plate_tone 0.06.
    const float K = 1884.9541f / (0.06f * 44100.0f);
    for (int k = 0; k < 4; ++k)
    {
        const t_gsb_section &f = x->loss[k];
        EXPECT_NEAR(f.b[0] / (1.0f + f.a[1]), expf(-30.0f * x->length[k] / 44100.0f), 1e-6f);
        // K is about 0.712 here, which puts the pole near 0.584.
        EXPECT_NEAR(f.a[1], -1.0f / (1.0f + K), 1e-6f);
        EXPECT_EQ(x->in_gain[k], 1.0f);
        EXPECT_EQ(x->out_tap[k], 0.25f);
    }
    EXPECT_NEAR(resonance_hz(x->body_a, 44100.0f), 187.0f, 1.0f);
    EXPECT_NEAR(resonance_hz(x->body_b, 44100.0f), 97.0f, 1.0f);
}

TEST(GuitarSoundboard, CreationTextWithoutAUsableRateGivesNoModule)
{
    // The text must open with a finite rate above zero. A name in first place, an empty text,
    // zero, a negative number, nan and inf all give null instead of a module.
    for (const char *text : {"", "board", "nan 512 b", "inf 512 b", "0 512 b", "-44100 512 b"})
        EXPECT_EQ(create_guitar_soundboard(text), nullptr) << text;
    EXPECT_EQ(create_guitar_soundboard(nullptr), nullptr);
    EXPECT_EQ(create_guitar_soundboard_ht3("x"), nullptr);
}

TEST(GuitarSoundboard, SizeSetsLineLengthsAndBodyResonances)
{
    // The factor divides the line lengths and multiplies the resonances: at 0.8 the first line
    // grows from 121 to 151 samples while 187 Hz falls to 149.6 Hz.
    const struct
    {
        float message;
        int index;
        std::vector<int> lengths;
        float factor;
    } cases[] = {
        {0.0f, 0, {151, 176, 236, 272}, 0.8f},
        {4.0f, 4, {110, 128, 171, 198}, 1.1f},
        {100.0f, 4, {110, 128, 171, 198}, 1.1f}, // above the last size: the last
        {2.9f, 2, {121, 141, 189, 218}, 1.0f},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(create_guitar_soundboard("44100 512 b"));
        // A fractional message is cut, not rounded, so 2.9 selects size 2.
        b.set(GSB_SIZE, MESSAGE_MIDI_FLOAT, c.message);
        t_guitar_soundboard *x = soundboard_record(b);
        EXPECT_EQ(x->size_index, c.index) << c.message;
        EXPECT_EQ(soundboard_lengths(b), c.lengths) << c.message;
        EXPECT_NEAR(resonance_hz(x->body_a, 44100.0f), 187.0f * c.factor, 1.0f) << c.message;
        EXPECT_NEAR(resonance_hz(x->body_b, 44100.0f), 97.0f * c.factor, 1.0f) << c.message;
    }
}

TEST(GuitarSoundboard, SizeMessageWithTheCurrentSizeClearsNothingAndANewSizeClearsAll)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    b.in[0][0] = 1.0f;
    b.process(64);
    // The write index starts at the length and moves on before it stores, so the first sample
    // lands one slot past the length.
    const float held = x->lines[0][(x->length[0] + 1) & GSB_LINE_MASK];
    ASSERT_EQ(held, 1.0f);
    const float memory = x->body_a.w[0];
    // Size 2 is already set, so line contents, filter memory and read position must all survive
    // the message.
    b.set(GSB_SIZE, MESSAGE_MIDI_INT, 2.0f);
    EXPECT_EQ(x->lines[0][(x->length[0] + 1) & GSB_LINE_MASK], held);
    EXPECT_EQ(x->body_a.w[0], memory);
    EXPECT_EQ(x->read, 64);
    b.set(GSB_SIZE, MESSAGE_MIDI_INT, 3.0f);
    // A rebuild puts the read index back to 0 and the write index one line length ahead; that
    // distance is the delay.
    EXPECT_EQ(x->read, 0);
    EXPECT_EQ(x->write[0], x->length[0]);
    for (int k = 0; k < 4; ++k)
        for (float v : x->lines[k])
            ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(x->body_a.w[0], 0.0f);
}

TEST(GuitarSoundboard, EachLineDelaysByItsLengthModuloTheLineSize)
{
    // At 400 kHz the two longer lines hold 1715 and 1978 samples and wrap.
    const struct
    {
        const char *text;
        int longest;
    } cases[] = {{"44100 512 b", 218}, {"400000 512 b", 1978}};
    for (const auto &c : cases)
    {
        const char *text = c.text;
        ModuleBench b(create_guitar_soundboard(text));
        t_guitar_soundboard *x = soundboard_record(b);
        b.in[0][0] = 1.0f;
        // A single frame places the impulse in each line before anything has come back from the
        // loss filters.
        b.process(1);
        for (int k = 0; k < 4; ++k)
        {
            const int n = x->length[k] & GSB_LINE_MASK;
            ASSERT_EQ(x->lines[k][(n + 1) & GSB_LINE_MASK], 1.0f) << text << " line " << k;
        }
        b.in[0][0] = 0.0f;
        // Frame f reads what frame 0 wrote once f reaches the delay; the line's input is then
        // the loss filter's first answer, b0.
        int done = 1;
        // done counts the frames processed so far and carries over from line to line, so each pass
        // only runs what is still missing up to its own delay.
        for (int k = 0; k < 4; ++k)
        {
            const int n = x->length[k] & GSB_LINE_MASK;
            const float b0 = x->loss[k].b[0];
            while (done <= n)
            {
                // Blocks are held to the 512 frames named in the creation text.
                const int step = std::min(512, n + 1 - done);
                b.process(step);
                done += step;
            }
            // Frame n writes n slots after frame 0 did, at 2n + 1. With n = 121 the impulse sits
            // in slot 122, and frame 121 stores its filtered return in slot 243.
            EXPECT_NEAR(x->lines[k][(2 * n + 1) & GSB_LINE_MASK], b0, 1e-6f) << text << k;
        }
        // Compared without the mask, so this checks the full stored length.
        EXPECT_EQ(soundboard_lengths(b)[3], c.longest);
    }
}

TEST(GuitarSoundboard, FirstSampleFeedsThePlateHighPassAndTheBody)
{
    // An impulse's first output: the high-pass takes sum c_k (v_k + 0.5 b_k) with v_k = b_k on
    // guitar_soundboard (1.5) and sum c_k b_k on the HT-3 body; the body adds 4 (b0_A + b0_B).
    const struct
    {
        // On guitar_soundboard four taps of 0.25 times 1 + 0.5 give 1.5; the HT-3 products add up
        // to just under 1.
        t_module *(*create)(const char *);
        float feed;
    } cases[] = {
        {create_guitar_soundboard, 1.5f},
        {create_guitar_soundboard_ht3, 0.219842255f * 0.898926795f + 0.413601071f * 1.64716029f +
                                           0.0551127754f * 0.217311904f +
                                           0.166030481f * 0.656939328f},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(c.create("44100 512 b"));
        const t_guitar_soundboard *x = soundboard_record(b);
        b.in[0][0] = 1.0f;
        b.process(2);
        const float expected =
            0.125f * (x->highpass.b[0] * c.feed + 4.0f * (x->body_a.b[0] + x->body_b.b[0]));
        // The tolerance scales with the expected value, as the two bodies give outputs of
        // different size.
        EXPECT_NEAR(b.out[0][0], expected, 1e-6f * fabsf(expected));
        // The high-pass gain follows from its corner angle and damping alone; at 44100 Hz it comes
        // to about 0.961.
        EXPECT_NEAR(x->highpass.b[0],
                    (1.0f + cosf(1256.6371f / 44100.0f)) /
                        (2.0f * (1.0f + 1.4f * sinf(1256.6371f / 44100.0f))),
                    1e-7f);
    }
}

TEST(GuitarSoundboard, SilenceDrainsToSilenceAndCompensationInputsCancel)
{
    for (auto create : {create_guitar_soundboard, create_guitar_soundboard_ht3})
    {
        ModuleBench plain(create("44100 512 b")), compensated(create("44100 512 b"));
        std::vector<float> s(512);
        // The sine stops halfway through the block, so the comparison covers both driven and
        // free-running output.
        for (int i = 0; i < 512; ++i)
            s[(size_t)i] = sinf(0.05f * i) * (i < 256 ? 1.0f : 0.0f);
        std::vector<float> negated(s);
        for (float &v : negated)
            v = -v;
        plain.input(1, s);
        compensated.input(1, s);
        compensated.input(2, s);
        // Inputs 2 and 3 carry the same signal with opposite signs. The outputs are then compared
        // for exact equality, so not even a rounding residue may remain.
        compensated.input(3, negated);
        plain.process(512);
        compensated.process(512);
        EXPECT_EQ(plain.out[0], compensated.out[0]);

        std::fill(plain.in[0].begin(), plain.in[0].end(), 0.0f);
        float last = 1.0f;
        for (int block = 0; block < 200; ++block) // about 2.3 s
        {
            // last is started afresh in each block, so only the peak of the final one is judged.
            // At a plate rate of 30, 2.3 s is a decay of about exp(-70), far below the limit.
            plain.process(512);
            last = 0.0f;
            for (float v : plain.out[0])
                last = fmaxf(last, fabsf(v));
        }
        EXPECT_LT(last, 1e-15f);
    }
}

TEST(GuitarSoundboard, DecayMessagesRunInvertedAndTheOffsetShiftsBothRates)
{
    const struct
    {
        float message;
        int midi;
        float rate;
    } cases[] = {
        {127.0f, 0, 2.0f}, {0.0f, 127, 800.0f},   {27.0f, 100, decay_at(100.0f)},
        {1e30f, 0, 2.0f},  {-1e30f, 127, 800.0f}, // beyond the scale: held to it first
    };
    // A message m lands at MIDI 127 - m, so 27 gives 100 and a high knob means a slow decay.
    for (const auto &c : cases)
    {
        ModuleBench b(create_guitar_soundboard("44100 512 b"));
        t_guitar_soundboard *x = soundboard_record(b);
        b.set(GSB_BODY_DECAY, MESSAGE_MIDI_FLOAT, c.message);
        b.set(GSB_PLATE_DECAY, MESSAGE_MIDI_FLOAT, c.message);
        EXPECT_EQ(x->body_decay.getMidiValue(), c.midi) << c.message;
        EXPECT_NEAR(x->body_rate, c.rate, c.rate * 1e-5f) << c.message;
        EXPECT_NEAR(x->plate_rate, c.rate, c.rate * 1e-5f) << c.message;
        // The fourth line has 218 samples, so its gain at 0 Hz confirms that the new rate reached
        // the filters and not only the stored field.
        EXPECT_NEAR(x->loss[3].b[0] / (1.0f + x->loss[3].a[1]), expf(-c.rate * 218.0f / 44100.0f),
                    1e-6f);
    }

    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    b.in[0][0] = 1.0f;
    b.process(8);
    b.set(GSB_BODY_DECAY, MESSAGE_MIDI_INT, 7.0f);   // MIDI 120
    b.set(GSB_DECAY_OFFSET, MESSAGE_MIDI_INT, 0.0f); // offset +32
    EXPECT_FLOAT_EQ(x->decay_offset.getValue(), 32.0f);
    // 120 + 32 would lie past the scale; the sum is held to 127, which is a rate of 800.
    EXPECT_NEAR(x->body_rate, 800.0f, 1e-2f);
    // The offset enters the effective rate only; the parameter keeps the position the knob gave
    // it.
    EXPECT_EQ(x->body_decay.getMidiValue(), 120);
    // Uses the fractional MIDI position: a plate decay of 30 sits near 57.4, and 32 steps more
    // give a rate of about 136.
    const float shifted = decay_at(x->plate_decay.getMidiValueFloat() + 32.0f);
    EXPECT_NEAR(x->plate_rate, shifted, shifted * 1e-5f);
    // Decay changes keep the sound going: nothing is cleared.
    EXPECT_EQ(x->lines[0][(x->length[0] + 1) & GSB_LINE_MASK], 1.0f);
    EXPECT_NE(x->body_a.w[0], 0.0f);

    b.set(GSB_PLATE_TONE, MESSAGE_MIDI_INT, 127.0f); // MIDI 0: plate_tone 0.02
    EXPECT_FLOAT_EQ(x->plate_tone.getValue(), 0.02f);
    // The lower plate tone moves the pole from about 0.584 to about 0.319, so the filter takes
    // less off the highs.
    EXPECT_NEAR(x->loss[0].a[1], -1.0f / (1.0f + 1884.9541f / (0.02f * 44100.0f)), 1e-6f);
}

TEST(GuitarSoundboard, MessagesThatAreNoNumberOrOfOtherKindsAreIgnored)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    // A NaN must be dropped before it is mapped to a MIDI position, or it would spread into the
    // rates and filter coefficients.
    for (int id : {GSB_SIZE, GSB_BODY_DECAY, GSB_PLATE_TONE, GSB_PLATE_DECAY, GSB_DECAY_OFFSET})
        b.set(id, MESSAGE_MIDI_FLOAT, NAN);
    b.set(GSB_BODY_TONE, MESSAGE_MIDI_INT, 0.0f);
    b.set(GSB_BODY_AMP_1, MESSAGE_MIDI_FLOAT, 5.0f); // amplitudes take plain values only
    b.set(GSB_BODY_DECAY, MESSAGE_VALUE, 5.0f);      // plain values reach the amplitudes only
    EXPECT_EQ(x->size_index, 2);
    EXPECT_FLOAT_EQ(x->body_rate, 50.0f);
    EXPECT_FLOAT_EQ(x->plate_rate, 30.0f);
    EXPECT_FLOAT_EQ(x->plate_tone.getValue(), 0.06f);
    EXPECT_FLOAT_EQ(x->decay_offset.getValue(), 0.0f);
    EXPECT_FLOAT_EQ(x->body_tone.getValue(), 0.04f);
    EXPECT_EQ(x->body_amp_1.value, 1.0f);
    // None of the messages above counts as a received knob value, so the query still answers with
    // the parameter's own position.
    EXPECT_EQ(b.get(GSB_BODY_DECAY).second.value.f, x->body_decay.getMidiValueFloat());
}

TEST(GuitarSoundboard, PlainAmplitudesScaleTheResonatorsAndNonFiniteOnesAreIgnored)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    // Taken while the amplitude is 1, so it serves as the unit the scaled coefficient is compared
    // with.
    const float a = x->body_a.b[0];
    b.set(GSB_BODY_AMP_1, MESSAGE_VALUE, 2.0f);
    EXPECT_FLOAT_EQ(x->body_a.b[0], 2.0f * a);
    EXPECT_TRUE(x->body_amp_1.changed);
    b.set(GSB_BODY_AMP_2, MESSAGE_VALUE, 0.0f);
    // An amplitude of zero clears the feed-forward side, so resonator B adds nothing new to the
    // output.
    EXPECT_EQ(x->body_b.b[0], 0.0f);
    EXPECT_EQ(x->body_b.b[2], 0.0f);
    for (float v : {NAN, INFINITY, -INFINITY})
    {
        b.set(GSB_BODY_AMP_1, MESSAGE_VALUE, v);
        // The earlier 2 stays in place; a non-finite value neither replaces it nor resets it to
        // the default.
        EXPECT_EQ(x->body_amp_1.value, 2.0f);
    }
    b.set(GSB_BODY_AMP_2, MESSAGE_VALUE, 3e38f);
    // Finite but huge values are accepted and held to a ceiling instead of being ignored.
    EXPECT_EQ(x->body_amp_2.value, 1.7e38f);
    // Resonator B's bandwidth takes resonator A's damping: 187 D + R against 97 D + R.
    const float fs = 44100.0f, D = 0.04f, GA = 187.0f * D + 50.0f;
    const float HB = sqrtf((97.0f * D + 50.0f) * (97.0f * D + 50.0f) + 609.469f * 609.469f);
    const float alpha_b = GA * sinf(HB / fs) / HB;
    // GA is 57.48 and HB about 611.8, so alpha_b is about 0.0013 and a2 about 0.9974. Using B's
    // own 53.88 would miss by far more than the tolerance.
    EXPECT_NEAR(x->body_b.a[2], (1.0f - alpha_b) / (1.0f + alpha_b), 1e-7f);
}

TEST(GuitarSoundboard, BakingCommandFoldsTheOffsetIntoTheDecaysAndPostsThem)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    RecordingListener listener;
    b.m->listener = &listener;
    b.set(GSB_DECAY_OFFSET, MESSAGE_MIDI_INT, 37.0f); // MIDI 90
    // Taken before the command: folding in the offset must leave the rates and the coefficients as
    // they are, so the sound does not change.
    const float body = x->body_rate, plate = x->plate_rate, b0 = x->body_a.b[0];
    const float loss = x->loss[2].b[0];
    ASSERT_GT(body, 50.0f);
    b.set(GSB_BAKE_OFFSET, MESSAGE_MIDI_INT, 0.0f);
    // The decays take over the rates that were in effect, which is why the offset can return to 0
    // without a jump.
    EXPECT_FLOAT_EQ(x->body_decay.getValue(), body);
    EXPECT_FLOAT_EQ(x->plate_decay.getValue(), plate);
    EXPECT_EQ(x->decay_offset.getValue(), 0.0f);
    EXPECT_EQ(x->body_a.b[0], b0);
    EXPECT_EQ(x->loss[2].b[0], loss);
    // Both decays are posted before the offset.
    EXPECT_EQ(listener.ids(), (std::vector<int>{3, 5, 20}));
    // The posted offset is inverted like the incoming messages: 0 sits at MIDI 64 and is sent as
    // 63.
    EXPECT_EQ(listener.messages[2].value.i, 127 - x->decay_offset.getMidiValue());

    // Without a listener the command still bakes and nothing is posted.
    b.m->listener = nullptr;
    b.set(GSB_DECAY_OFFSET, MESSAGE_MIDI_INT, 100.0f);
    b.set(GSB_BAKE_OFFSET, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(x->decay_offset.getValue(), 0.0f);
    // Still the three messages of the first command.
    EXPECT_EQ(listener.messages.size(), 3u);
}

TEST(GuitarSoundboard, QueriesAnswerSizeInvertedOffsetLastKnobsAndAmplitudes)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    // An index unlike any default shows that the reply carries the module's own index.
    b.m->index = 17;
    const t_guitar_soundboard *x = soundboard_record(b);
    // Makes plate decay the one parameter with a received knob, so the table covers replies both
    // with and without one.
    b.set(GSB_PLATE_DECAY, MESSAGE_MIDI_FLOAT, 10.5f);
    const struct
    {
        int id;
        int kind;
        float value;
    } cases[] = {
        {GSB_SIZE, MESSAGE_MIDI_INT, 2.0f},
        {GSB_DECAY_OFFSET, MESSAGE_MIDI_INT, 63.0f}, // offset 0 sits at MIDI 64
        {GSB_BODY_DECAY, MESSAGE_MIDI_FLOAT, x->body_decay.getMidiValueFloat()}, // not inverted
        {GSB_PLATE_TONE, MESSAGE_MIDI_FLOAT, x->plate_tone.getMidiValueFloat()},
        {GSB_PLATE_DECAY, MESSAGE_MIDI_FLOAT, 10.5f},
        {GSB_BODY_AMP_1, MESSAGE_MIDI_FLOAT, 1.0f},
        {GSB_BODY_AMP_2, MESSAGE_MIDI_FLOAT, 0.7498942f},
    };
    for (const auto &c : cases)
    {
        const auto [answer, reply] = b.get(c.id);
        EXPECT_EQ(answer, 0) << c.id;
        EXPECT_EQ(reply.kind, c.kind) << c.id;
        EXPECT_EQ(reply.id, c.id);
        EXPECT_EQ(reply.module, 17);
        EXPECT_FLOAT_EQ(c.kind == MESSAGE_MIDI_INT ? (float)reply.value.i : reply.value.f, c.value)
            << c.id;
    }
    // The reply repeats the knob's 10.5, while the parameter itself holds the inverted position,
    // 116.5, read as 117.
    EXPECT_EQ(x->plate_decay.getMidiValue(), 117);
    // A return of 1 means no answer. The body tone is a listed parameter but cannot be queried,
    // and an unknown id such as 30 is treated the same way.
    EXPECT_EQ(b.get(GSB_BODY_TONE).first, 1);
    EXPECT_EQ(b.get(30).first, 1);
}

TEST(GuitarSoundboard, StateTextWritesSevenPaddedLines)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    // Each line starts with the caller's indent and one more space. The two _real values begin one
    // column further right than the others, and with an offset of 0 they equal the decays above
    // them.
    EXPECT_EQ(saved(b, "  "), "   decay_offset               0\n"
                              "   decay_body0                50\n"
                              "   decay_body0_real            50\n"
                              "   decay_plate0               30\n"
                              "   decay_plate0_real           30\n"
                              "   decay_plate                0.06\n"
                              "   size                       2\n");
}

TEST(GuitarSoundboard, LoadSetsHeldValuesRebuildsAndReportsOnlyWhenSaved)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    RecordingListener listener;
    b.m->listener = &listener;
    b.set(GSB_BODY_DECAY, MESSAGE_MIDI_FLOAT, 20.0f);
    b.in[0][0] = 1.0f;
    b.process(4);
    load(b, "decay_offset -4\ndecay_body0 100\ndecay_body0_real 7\ndecay_plate0 10\n"
            "decay_plate0_real 9\ndecay_plate 0.5\nsize 0.6");
    EXPECT_FLOAT_EQ(x->decay_offset.getValue(), -4.0f);
    EXPECT_NEAR(x->body_decay.getValue(), 100.0f, 1e-3f);
    // The rate comes from the loaded decay and offset, not from the _real line: 100 sits near MIDI
    // 82.9, and four steps less give about 83, nowhere near 7.
    const float rate = decay_at(x->body_decay.getMidiValueFloat() - 4.0f);
    EXPECT_NEAR(x->body_rate, rate, rate * 1e-5f);
    EXPECT_FLOAT_EQ(x->plate_tone.getValue(), 0.2f); // brighter plates are not taken back
    // Loading rounds 0.6 to 1, unlike a size message, which drops the fraction.
    EXPECT_EQ(x->size_index, 1);
    EXPECT_EQ(soundboard_lengths(b), (std::vector<int>{134, 156, 210, 242}));
    // Loading starts from cleared lines and filters, whereas a decay message keeps the sound
    // going.
    EXPECT_EQ(x->read, 0);
    EXPECT_EQ(x->body_a.w[0], 0.0f);
    EXPECT_EQ(b.get(GSB_BODY_DECAY).second.value.f, 20.0f); // the knob stays
    EXPECT_TRUE(listener.messages.empty());                 // not saved: nothing reported

    module_set_saved(b.m, 1);
    load(b, "size 7");
    // Sizes past the end are held to the last one, as with messages.
    EXPECT_EQ(x->size_index, 4);
    // One loaded line is enough to report all five parameters, so a listener sees the whole state
    // after each load.
    EXPECT_EQ(listener.ids(), (std::vector<int>{20, 3, 5, 4, 1}));
    EXPECT_EQ(listener.messages[4].value.i, 4);

    // A saved flag without a listener posts nothing, and the load still takes effect.
    b.m->listener = nullptr;
    load(b, "size 3");
    EXPECT_EQ(x->size_index, 3);
}

TEST(GuitarSoundboard, LoadedValuesAreHeldToTheirRangesSoThePlateDesignStaysFinite)
{
    // Values beyond a range go to its nearest end, while non-finite ones leave the default in
    // place. A plate tone of 0 matters most, since the plate design divides by it; it is raised to
    // 0.02.
    const struct
    {
        const char *line;
        float offset, body, plate, tone;
        int size;
    } cases[] = {
        {"decay_plate 0", 0.0f, 50.0f, 30.0f, 0.02f, 2},
        {"decay_plate -3", 0.0f, 50.0f, 30.0f, 0.02f, 2},
        {"decay_offset 99\ndecay_body0 1e9\ndecay_plate0 0", 32.0f, 800.0f, 2.0f, 0.06f, 2},
        {"decay_offset nan\ndecay_body0 inf\ndecay_plate0 -inf\nsize nan", 0.0f, 50.0f, 30.0f,
         0.06f, 2},
        {"size -2\ndecay_plate x", 0.0f, 50.0f, 30.0f, 0.02f, 0}, // no number reads 0
    };
    for (const auto &c : cases)
    {
        ModuleBench b(create_guitar_soundboard("44100 512 b"));
        t_guitar_soundboard *x = soundboard_record(b);
        load(b, c.line);
        EXPECT_FLOAT_EQ(x->decay_offset.getValue(), c.offset) << c.line;
        EXPECT_NEAR(x->body_decay.getValue(), c.body, c.body * 1e-5f) << c.line;
        EXPECT_NEAR(x->plate_decay.getValue(), c.plate, c.plate * 1e-5f) << c.line;
        EXPECT_FLOAT_EQ(x->plate_tone.getValue(), c.tone) << c.line;
        EXPECT_EQ(x->size_index, c.size) << c.line;
        b.in[0][0] = 1.0f;
        // An impulse through a full block would bring out a non-finite coefficient as a non-finite
        // sample.
        b.process(512);
        for (float v : b.out[0])
            ASSERT_TRUE(isfinite(v)) << c.line;
    }
}

TEST(GuitarSoundboard, NewSampleRateWaitsForTheNextRebuild)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    b.m->set_sample_rate(b.m, 88200);
    // Only the stored rate changes; lengths and filters still belong to 44100 Hz until reset
    // rebuilds them, and then twice the rate doubles the lengths.
    EXPECT_EQ(x->sample_rate, 88200.0f);
    EXPECT_EQ(x->length[0], 121);
    b.m->reset(b.m);
    EXPECT_EQ(soundboard_lengths(b), (std::vector<int>{242, 282, 378, 436}));
}

TEST(GuitarSoundboard, OffsetKeepsTheDecayParametersAtTheirLoadedPlainValues)
{
    ModuleBench b(create_guitar_soundboard("44100 512 b"));
    t_guitar_soundboard *x = soundboard_record(b);
    // 100 and 42 both fall between whole MIDI positions, near 82.9 and 64.5, so a trip through
    // rounded MIDI would alter them.
    load(b, "decay_offset 5\ndecay_body0 100\ndecay_plate0 42");
    b.set(GSB_DECAY_OFFSET, MESSAGE_MIDI_INT, 30.0f);
    b.set(GSB_PLATE_TONE, MESSAGE_MIDI_INT, 60.0f);
    // Exact equality, because changing the offset or the plate tone must not rewrite the decays,
    // and the saved text has to show the loaded number.
    EXPECT_EQ(x->body_decay.getValue(), 100.0f);
    EXPECT_EQ(x->plate_decay.getValue(), 42.0f);
    EXPECT_NE(saved(b).find(" decay_body0                100\n"), std::string::npos);
}

TEST(GuitarSoundboard, RateTooLowForAOneSampleFirstLineKeepsTheBodyCoefficientsFinite)
{
    // Below about 364 Hz the first line holds no sample; its length no longer divides the body
    // gain by zero (the high-pass corner then lies beyond half the rate in any case).
    for (auto create : {create_guitar_soundboard, create_guitar_soundboard_ht3})
    {
        ModuleBench b(create("300 512 b"));
        const t_guitar_soundboard *x = soundboard_record(b);
        // 121 samples at 44100 Hz shrink to about 0.82 at 300 Hz, and the HT-3 body's 89 to about
        // 0.61; both are cut to 0.
        ASSERT_EQ(x->length[0], 0);
        EXPECT_TRUE(isfinite(x->body_a.b[0]) && isfinite(x->body_b.b[0]));
        // Finite is not enough: the body must also keep a gain, so a coefficient of zero would
        // fail.
        EXPECT_NE(x->body_a.b[0], 0.0f);
    }
}
