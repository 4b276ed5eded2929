// The organ: its 61 pipes and rows, note selection from the pitch, the restart of a pipe at every
// note change and the note's output gain.
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/flute_common.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
struct Organ
{
    ModuleBench bench;
    t_flute *f;

    explicit Organ(const char *text = "44100 1024 o1")
        : bench(create_organ(text)),
          f(bench.m ? flute_of(bench.m) : nullptr)
    {
        if (f != nullptr)
            bench.set(2, MESSAGE_MIDI_INT, 0.0f); // no turbulence: runs repeat exactly
    }
    // n frames of constant gate and pressure, the pitch given per frame; returns the output.
    std::vector<float> play(int n, float gate, float pressure, const std::vector<float> &pitch)
    {
        for (int i = 0; i < n; ++i)
        {
            bench.in[0][(size_t)i] = gate;
            bench.in[1][(size_t)i] = pressure;
            bench.in[2][(size_t)i] = pitch[pitch.size() == 1 ? 0 : (size_t)i];
        }
        bench.process(n);
        return std::vector<float>(bench.out[0].begin(), bench.out[0].begin() + n);
    }
    std::vector<float> play(int n, float pitch) { return play(n, 1.0f, 1.0f, {pitch}); }
    const t_resonator_row &row() const { return f->network->rows[f->network->row - 1]; }
};

float peak(const std::vector<float> &samples)
{
    float p = 0.0f;
    for (float y : samples)
        p = fmaxf(p, fabsf(y));
    return p;
}
} // namespace

TEST(Organ, BuildsItsSixtyOnePipesAndTheJetLine)
{
    Organ o;
    ASSERT_NE(o.f, nullptr);
    EXPECT_STREQ(o.bench.m->type_name, "organ");
    EXPECT_STREQ(o.bench.m->name, "o1");
    const t_resonator *r = o.f->network;
    EXPECT_STREQ(o.f->resonator->type_name, "resonator");
    EXPECT_EQ(r->sample_rate, 44100.0f);
    EXPECT_EQ(r->block_length, 1024);
    ASSERT_EQ(r->cylinder_count, 61);
    EXPECT_EQ(r->ending_count, 61);
    EXPECT_EQ(r->node_count, 0);
    EXPECT_STREQ(r->cylinders[0].name, "tube_36");
    EXPECT_EQ(r->cylinders[0].line->count, 630);
    EXPECT_STREQ(r->cylinders[60].name, "tube_96");
    EXPECT_EQ(r->cylinders[60].line->count, 16);
    EXPECT_STREQ(r->inputs[0].name, "tube_36");
    EXPECT_STREQ(r->outputs[0].name, "tube_36");
    EXPECT_NEAR(o.f->pipe_area, 3.1415927f * 0.024f * 0.024f, 1e-9);
    EXPECT_EQ(o.f->jet_line_length, 992);
    EXPECT_EQ(o.f->jet_delay, 992);
    ASSERT_EQ(o.f->control_count, 128);
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ(o.f->controls[k].resting_jet_delay, 367) << k;
    // Rows below and above the pipes name the outermost pipes.
    EXPECT_STREQ(r->rows[0].pipe->name, "tube_36");
    EXPECT_STREQ(r->rows[59].pipe->name, "tube_60");
    EXPECT_STREQ(r->rows[127].pipe->name, "tube_96");
    EXPECT_EQ(r->rows[127].ending, &r->endings[60]);
}

TEST(Organ, UnreadableCreationTextsGiveNoModule)
{
    for (const char *text :
         {"", "organ", "0 1024 o", "-44100 1024 o", "nan 1024 o", "44100 1024", "1e30 1024 o"})
    {
        t_module *m = create_organ(text);
        EXPECT_EQ(m, nullptr) << text;
        module_free(m);
    }
    Organ o(("44100 512 " + std::string(70, 'n')).c_str());
    ASSERT_NE(o.f, nullptr);
    EXPECT_EQ(strlen(o.bench.m->name), 63u);
}

// Pitches whose note lies outside 1 to 128 have no row: the note is held at the nearest row, and
// a pitch that is not finite keeps the note that sounds.
TEST(Organ, ThePitchSelectsTheNoteItsPipeAndItsPressure)
{
    struct
    {
        float pitch;
        int note;
        const char *pipe;
        float pressure_gain;
    } const cases[] = {
        {0.0f, 60, "tube_60", 34.66999f}, {1.0f, 72, "tube_72", 109.0f},
        {-2.0f, 36, "tube_36", 5.0f},     {-2.1f, 35, "tube_36", 0.0f},
        {3.0f, 96, "tube_96", 1613.0f},   {100.0f, 128, "tube_96", 0.0f},
        {-100.0f, 1, "tube_36", 0.0f},    {NAN, 60, "tube_60", 34.66999f},
    };
    for (const auto &c : cases)
    {
        Organ o;
        ASSERT_NE(o.f, nullptr);
        o.play(64, c.pitch);
        EXPECT_EQ(o.f->network->row, c.note) << c.pitch;
        EXPECT_STREQ(o.row().pipe->name, c.pipe) << c.pitch;
        EXPECT_EQ(o.f->pressure_gain, c.pressure_gain) << c.pitch;
    }
    Organ o;
    o.play(512, 1.0f);
    const float velocity = o.f->jet_velocity;
    for (float pitch : {NAN, INFINITY, -INFINITY})
    {
        o.play(64, pitch);
        EXPECT_EQ(o.f->network->row, 72) << pitch;
    }
    EXPECT_GT(o.f->jet_velocity, 0.5f * velocity); // not restarted
}

TEST(Organ, ANoteWithoutPressureIsSilentAndAVoicedOneSounds)
{
    Organ voiced, silent;
    float loud = 0.0f, quiet = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        loud = fmaxf(loud, peak(voiced.play(512, -2.0f)));
        quiet = fmaxf(quiet, peak(silent.play(512, -2.1f)));
    }
    EXPECT_GT(loud, 1e-3f);
    EXPECT_LT(quiet, 1e-6f); // only the radiating end's rounding offset
}

TEST(Organ, NotesSharingAPipeStillRestartIt)
{
    Organ o;
    ASSERT_NE(o.f, nullptr);
    o.play(256, -2.5f); // note 30
    ASSERT_EQ(o.f->network->row, 30);
    t_resonator_row row = o.row();
    t_cell_float *cell = row.first;
    for (int i = 0; i < row.cell_count; ++i, cell = cell->next)
        cell->value = 1.0f;
    cell = o.f->jet_write;
    for (int i = 0; i < o.f->jet_line_length; ++i, cell = cell->next)
        cell->value = 1.0f;
    o.f->jet_velocity = 3.0f;
    o.play(1, -2.1f); // note 35, the same pipe
    EXPECT_EQ(o.f->network->row, 35);
    float left = 0.0f;
    cell = o.row().first;
    for (int i = 0; i < row.cell_count; ++i, cell = cell->next)
        left += fabsf(cell->value);
    EXPECT_LT(left, 1e-3f);
    float jet = 0.0f;
    cell = o.f->jet_write;
    for (int i = 0; i < o.f->jet_line_length; ++i, cell = cell->next)
        jet += fabsf(cell->value);
    EXPECT_EQ(jet, 0.0f);
    EXPECT_EQ(o.f->jet_velocity, 0.0f);
    EXPECT_EQ(o.f->jet_delay, 991); // restarted at the line's length, then one step shorter
}

TEST(Organ, APitchChangeInsideABlockRestartsThePipeAtThatSample)
{
    // With the gate closed the jet filter stays silent, so both runs start the note alike.
    Organ changed, fresh;
    std::vector<float> pitch(256, 0.0f);
    for (int i = 100; i < 256; ++i)
        pitch[(size_t)i] = 1.0f;
    const std::vector<float> a = changed.play(256, 0.0f, 1.0f, pitch);
    const std::vector<float> b = fresh.play(156, 0.0f, 1.0f, {1.0f});
    EXPECT_EQ(changed.f->network->row, 72);
    EXPECT_NE(a[99], 0.0f);
    for (int i = 0; i < 156; ++i)
        ASSERT_EQ(a[(size_t)(100 + i)], b[(size_t)i]) << i;
    EXPECT_GT(peak(b), 0.0f);
}

TEST(Organ, TheOutputIsTheMouthPressureTimesTheNotesGain)
{
    for (auto [pitch, gain] : {std::pair{-2.0f, 0.15f}, std::pair{3.0f, 0.000357f}})
    {
        Organ o;
        ASSERT_NE(o.f, nullptr);
        const std::vector<float> out = o.play(512, pitch);
        EXPECT_EQ(o.f->output_gain, gain);
        EXPECT_NE(o.f->mouth_pressure, 0.0f);
        EXPECT_EQ(out.back(), o.f->mouth_pressure * gain) << pitch;
    }
}

// The organ and the flute look a note up only where the pitch changes, searching four samples at
// a time: a change at every place against those steps ends the run there, while a pitch that
// moves within the note or is not a number keeps it.
TEST(FluteNote, ARunOfANoteEndsAtTheFirstPitchOfAnotherNote)
{
    for (int change = 1; change <= 16; ++change)
        for (int from = 0; from < 4; ++from)
        {
            std::vector<float> pitch(16, 1.0f / 12); // note 61
            for (int i = 0; i < change; ++i)
                pitch[(size_t)i] = i == 2 ? NAN : (i == 3 ? 0.02f : 0.0f); // note 60
            EXPECT_EQ(flute_note_end(pitch.data(), from, 16, 60), from > change ? from : change)
                << "change " << change << " from " << from;
        }
}
