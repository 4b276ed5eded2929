// The flute: its bore with twelve tone holes, the fingerings that notes select, the cross-fade
// of the holes that move and the jet delay's growth every 200 samples of a block.
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/flute_bore.h"
#include "modules/wave_guide/flute_common.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Flute
{
    // Port buffers of `frames` samples where the bench's are shorter.
    explicit Flute(const char *text = "44100 1024 fl", size_t frames = 512)
        : bench(create_flute_resonator(text))
    {
        for (size_t k = 0; bench.m != nullptr && k < bench.in.size() + bench.out.size(); ++k)
        {
            std::vector<float> &port =
                k < bench.in.size() ? bench.in[k] : bench.out[k - bench.in.size()];
            port.resize(std::max(port.size(), frames));
            bench.m->signals[2 * k] = port.data();
        }
    }
    ModuleBench bench;
    t_flute *f = bench.m ? flute_of(bench.m) : nullptr;

    std::vector<float> play(int n, float pitch, float pressure = 1.0f, float gate = 1.0f)
    {
        return play(n, pitch, std::vector<float>((size_t)n, pressure), gate);
    }
    std::vector<float> play(int n, float pitch, const std::vector<float> &pressure,
                            float gate = 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            bench.in[0][(size_t)i] = gate;
            bench.in[1][(size_t)i] = pressure[(size_t)i];
            bench.in[2][(size_t)i] = pitch;
        }
        bench.process(n);
        return std::vector<float>(bench.out[0].begin(), bench.out[0].begin() + n);
    }
    const t_node &hole(int number) const { return f->network->nodes[number - 1]; }
    // Holes 1 to 12 as 'c' closed, 'o' open, '~' between. A fade ends with its first hole to
    // arrive, which through rounding can leave the others one step short.
    std::string holes() const
    {
        std::string s;
        for (int j = 1; j <= 12; ++j)
            s += hole(j).gain_open <= 0.0079f ? 'c' : (hole(j).gain_closed <= 0.0079f ? 'o' : '~');
        return s;
    }
};

// Whether two flutes' bores hold the same cells and positions (as cell numbers in their lines).
void expect_same_bore(const t_flute *a, const t_flute *b, const char *text)
{
    const t_resonator *r = a->network, *q = b->network;
    auto index = [](const t_chained_list_float *line, const t_cell_float *cell)
    { return cell - line->cells; };
    for (int32_t k = 0; k < r->cylinder_count; ++k)
    {
        const t_cylinder &c = r->cylinders[k], &d = q->cylinders[k];
        for (auto lines :
             {std::make_pair(c.line, d.line), std::make_pair(c.chimney_open, d.chimney_open),
              std::make_pair(c.chimney_closed, d.chimney_closed)})
        {
            if (lines.first == nullptr)
                continue;
            for (int32_t i = 0; i < lines.first->count; ++i)
                ASSERT_EQ(lines.second->cells[i].value, lines.first->cells[i].value)
                    << text << " " << c.name << " cell " << i;
        }
    }
    const t_chained_list_float *mouth = r->cylinders[0].line;
    EXPECT_EQ(index(mouth, a->entrance), index(q->cylinders[0].line, b->entrance)) << text;
    EXPECT_EQ(index(mouth, a->return_cursor), index(q->cylinders[0].line, b->return_cursor));
    for (int32_t k = 0; k < r->node_count; ++k)
    {
        const t_node &m = r->nodes[k], &n = q->nodes[k];
        const t_chained_list_float *open = r->cylinders[13 + k].chimney_open;
        const t_chained_list_float *open_twin = q->cylinders[13 + k].chimney_open;
        EXPECT_EQ(index(r->cylinders[k].line, m.left_read),
                  index(q->cylinders[k].line, n.left_read));
        EXPECT_EQ(index(r->cylinders[k + 1].line, m.right_write),
                  index(q->cylinders[k + 1].line, n.right_write));
        EXPECT_EQ(index(open, m.open_far), index(open_twin, n.open_far)) << text << " hole " << k;
    }
    EXPECT_EQ(index(r->cylinders[12].line, r->endings[0].read),
              index(q->cylinders[12].line, q->endings[0].read));
}

float energy(const std::vector<float> &samples)
{
    float e = 0.0f;
    for (float y : samples)
        e += y * y;
    return e;
}

float pitch_of(int note)
{
    return (float)(note - 60) / 12.0f;
}
} // namespace

TEST(FluteResonator, BuildsTheBoreWithTwelveToneHoles)
{
    Flute fl;
    ASSERT_NE(fl.f, nullptr);
    EXPECT_STREQ(fl.bench.m->type_name, "flute_resonator");
    const t_resonator *r = fl.f->network;
    ASSERT_EQ(r->cylinder_count, 25);
    EXPECT_STREQ(r->cylinders[0].name, "tube_1");
    EXPECT_STREQ(r->cylinders[13].name, "chimney_1");
    ASSERT_EQ(r->node_count, 12);
    for (int j = 1; j <= 12; ++j)
    {
        EXPECT_EQ(fl.hole(j).mode, 2) << j;
        EXPECT_EQ(std::string(fl.hole(j).chimney_name), "chimney_" + std::to_string(j));
    }
    EXPECT_EQ(fl.holes(), "oooooooooooo");
    EXPECT_STREQ(r->endings[0].name, "tube_13");
    EXPECT_EQ(fl.f->jet_line_length, 992);
    EXPECT_EQ(fl.f->resting_jet_delay, 436);
    EXPECT_EQ(fl.f->jet_delay, 436);
    EXPECT_NEAR(fl.f->pipe_area, 3.1415927f * 0.008176f * 0.008176f, 1e-9);
    EXPECT_EQ(r->fade_period, 4);
    EXPECT_EQ(r->rows[59].junction_count, 12);
    EXPECT_EQ(r->rows[71].junction_count, 0);
    EXPECT_EQ(r->rows[90].junction_count, 7);
    EXPECT_EQ(r->rows[90].junctions[0], &r->nodes[3]); // note 91 closes 4, 5, 6, 7, 8, 10, 11
}

TEST(FluteResonator, NotesSelectTheirFingeringAndPressure)
{
    struct
    {
        int note;
        float pressure_gain;
        const char *holes;
    } const cases[] = {
        {60, 20.999968f, "cccccccccccc"},
        {72, 98.709984f, "oooooooooooo"},
        {87, 330.0f,
         "ccccoc"
         "oooooo"},
        {90, 541.6f,
         "cocccccc"
         "occo"},
        {59, 0.0f, "oooooooooooo"},
        {92, 0.0f, "oooooooooooo"},
    };
    for (const auto &c : cases)
    {
        Flute fl;
        ASSERT_NE(fl.f, nullptr);
        for (int block = 0; block < 2; ++block)
            fl.play(512, pitch_of(c.note));
        EXPECT_EQ(fl.f->network->row, c.note);
        EXPECT_EQ(fl.f->pressure_gain, c.pressure_gain) << c.note;
        EXPECT_EQ(fl.holes(), c.holes) << c.note;
        EXPECT_EQ(fl.f->jet_drive_factor, fl.f->controls[c.note - 1].jet_drive_factor);
    }
}

TEST(FluteResonator, ANoteChangeMovesOnlyTheHolesThatDiffer)
{
    struct
    {
        int from, to;
        const char *moving;
        bool opens;
    } const cases[] = {
        {60, 61, "chimney_12", true}, {71, 72, "chimney_1", true}, {72, 71, "chimney_1", false}};
    for (const auto &c : cases)
    {
        Flute fl;
        ASSERT_NE(fl.f, nullptr);
        for (int block = 0; block < 2; ++block)
            fl.play(512, pitch_of(c.from));
        fl.play(1, pitch_of(c.to));
        const t_resonator *r = fl.f->network;
        ASSERT_EQ(r->opening_count + r->closing_count, 1) << c.from << " " << c.to;
        const t_node *moving = c.opens ? r->opening[0] : r->closing[0];
        EXPECT_STREQ(moving->chimney_name, c.moving);
    }
}

TEST(FluteResonator, TheCrossFadeStepsAtTheChangeThenEveryFourSamples)
{
    Flute fl;
    ASSERT_NE(fl.f, nullptr);
    for (int block = 0; block < 2; ++block)
        fl.play(512, pitch_of(72));
    std::vector<int> updates;
    float previous = fl.hole(1).area_open;
    for (int frame = 0; frame < 700; ++frame)
    {
        fl.play(1, pitch_of(71)); // hole 1 closes
        if (fl.hole(1).area_open != previous)
            updates.push_back(frame);
        previous = fl.hole(1).area_open;
    }
    ASSERT_EQ(updates.size(), 128u);
    for (size_t k = 0; k < updates.size(); ++k)
        EXPECT_EQ(updates[k], (int)(4 * k)) << k;
    EXPECT_EQ(fl.holes(), "cooooooooooo");
    EXPECT_EQ(fl.f->network->fading, 0);
}

TEST(FluteResonator, ASilentNoteLetsTheBoreRingOut)
{
    Flute fl;
    ASSERT_NE(fl.f, nullptr);
    for (int block = 0; block < 20; ++block)
        fl.play(512, pitch_of(72));
    const float sounding = energy(fl.play(512, pitch_of(72)));
    const float first = energy(fl.play(512, pitch_of(92)));
    float last = first;
    for (int block = 0; block < 20; ++block)
        last = energy(fl.play(512, pitch_of(92)));
    EXPECT_GT(sounding, 0.0f);
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(last, 1e-3f * first);
}

// At 384 kHz the mouth runs more than 200 frames ahead of the bore, so one of its stretches can
// hold two of a block's 200th samples.
TEST(FluteResonator, TheJetDelayGrowsEvery200SamplesOfABlockAndNoMoreAtAnyRate)
{
    struct
    {
        const char *text;
        int block;
        int most_growth; // per block
    } const cases[] = {{"44100 1024 fl", 128, 0},  {"44100 1024 fl", 199, 0},
                       {"44100 1024 fl", 200, 1},  {"44100 1024 fl", 512, 2},
                       {"44100 1024 fl", 1000, 5}, {"384000 1024 fl", 1000, 5}};
    for (const auto &c : cases)
    {
        Flute fl(c.text, (size_t)c.block);
        ASSERT_NE(fl.f, nullptr);
        int most = 0;
        for (int frames = 0; frames < 8192; frames += c.block)
            fl.play(c.block, 0.0f, 5.0f); // a fast jet: a short delay
        for (int frames = 0; frames < 65536; frames += c.block)
        {
            const int before = fl.f->jet_delay;
            fl.play(c.block, 0.0f, 0.02f); // a jet at rest wants the resting delay back
            most = std::max(most, fl.f->jet_delay - before);
        }
        EXPECT_EQ(most, c.most_growth) << c.text << " " << c.block;
        if (c.most_growth == 0)
        {
            EXPECT_LT(fl.f->jet_delay, 100) << c.block;
        }
    }
}

TEST(FluteResonator, ALengtheningWantedAfterTheBlocksTwoHundredthSampleWaitsForTheNextBlock)
{
    Flute fl;
    ASSERT_NE(fl.f, nullptr);
    for (int block = 0; block < 16; ++block)
        fl.play(512, 0.0f, 5.0f); // a fast jet, its delay settled
    std::vector<float> pressure(512, 5.0f);
    for (int i = 300; i < 512; ++i)
        pressure[(size_t)i] = 0.02f; // from here on the jet slows and wants a longer delay
    const int settled = fl.f->jet_delay;
    fl.play(512, 0.0f, pressure);
    EXPECT_LE(fl.f->jet_delay, settled);
    const int waiting = fl.f->jet_delay;
    fl.play(512, 0.0f, 0.02f);
    EXPECT_EQ(fl.f->jet_delay, waiting + 2);
}

// The bore runs its blocks on a matrix of slots. A twin without it, stepped element by element,
// must come out sample for sample the same: through note changes inside blocks and their
// cross-fades, blocks split into several runs, at 11025 Hz, where the short tubes' ends share
// their cells, and at 384 kHz, where the mouth's tube is longer than a run and its carry reads
// rows that the carry also writes. Then a hole's position is moved apart in both: the fast one must
// notice and step its elements, going on from the cells and positions its runs left in the record.
TEST(FluteBore, BlocksMatchSteppingEveryElement)
{
    const int blocks[] = {512, 129, 1, 300, 128, 512, 200, 77};
    const float pitches[] = {0.0f, 1.0f / 12, 1.0f, 0.5f, 2.0f, -0.25f, 11.0f / 12, 1.25f};
    for (const char *text : {"44100 512 f", "11025 512 f", "96000 512 f", "384000 512 f"})
    {
        ModuleBench fast(create_flute_resonator(text)), twin(create_flute_resonator(text));
        ASSERT_NE(nullptr, fast.m) << text;
        ASSERT_NE(nullptr, flute_of(fast.m)->bore) << text;
        flute_bore_free(flute_of(twin.m)->bore);
        flute_of(twin.m)->bore = nullptr;
        for (int round = 0; round < 2; ++round)
        {
            float heard = 0.0f;
            for (int k = 0; k < 8; ++k)
            {
                const int n = blocks[k];
                for (ModuleBench *b : {&fast, &twin})
                {
                    for (int i = 0; i < n; ++i)
                    {
                        b->in[0][(size_t)i] = 1.0f;
                        b->in[1][(size_t)i] = 0.8f + 0.3f * sinf(0.001f * (float)(512 * k + i));
                        b->in[2][(size_t)i] = pitches[(k + (2 * i > n ? 1 : 0)) % 8];
                    }
                    srand(100u + (unsigned)k); // the same turbulence for both
                    b->process(n);
                }
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ(twin.out[0][(size_t)i], fast.out[0][(size_t)i])
                        << text << " round " << round << " block " << k << " frame " << i;
                    heard += fabsf(fast.out[0][(size_t)i]);
                }
            }
            EXPECT_GT(heard, 0.0f) << text;
            expect_same_bore(flute_of(fast.m), flute_of(twin.m), text);
            for (ModuleBench *b : {&fast, &twin})
            {
                t_node *hole = &flute_of(b->m)->network->nodes[4];
                hole->closed_far = hole->closed_far->prev;
            }
        }
    }
}

// A block's begin that finds a position moved apart has worked out the shifts of only some lines
// when it gives up. With the position put back where the last block left it, the next block must
// work them out again rather than take them for the ones that block left: it plays as a twin
// whose position never moved.
TEST(FluteBore, APositionPutBackAfterAFailedBeginHasItsShiftsWorkedOutAgain)
{
    Flute fast, twin;
    ASSERT_NE(nullptr, fast.f->bore);
    for (Flute *fl : {&fast, &twin})
    {
        srand(7);
        fl->play(300, 0.0f, 0.9f);
    }
    t_node *hole = &fast.f->network->nodes[4];
    hole->closed_far = hole->closed_far->prev;
    EXPECT_EQ(0, flute_bore_begin(fast.f->bore));
    hole->closed_far = hole->closed_far->next;
    std::vector<float> heard[2];
    for (int k = 0; k < 2; ++k)
    {
        srand(8);
        heard[k] = (k == 0 ? fast : twin).play(300, 1.0f / 12, 0.9f);
    }
    for (size_t i = 0; i < heard[0].size(); ++i)
        ASSERT_EQ(heard[1][i], heard[0][i]) << "frame " << i;
    EXPECT_GT(energy(heard[0]), 0.0f);
    expect_same_bore(fast.f, twin.f, "after the failed begin");
}

TEST(FluteResonator, UnreadableCreationTextsGiveNoModule)
{
    for (const char *text : {"", "44100", "0 512 f", "-1 512 f", "inf 512 f"})
    {
        t_module *m = create_flute_resonator(text);
        EXPECT_EQ(m, nullptr) << text;
        module_free(m);
    }
}
