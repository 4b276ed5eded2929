// The in-tune keyboard fed chunk by chunk through an omni bus: equal temperament with tuning
// off, retuning of held chords with its glide, the scaled settings and their reports, the lowest
// muted note, the vibrato's delay and swing, state text, and loaded values held in range.
#include "modules/control/creators.h"
#include "tests/modules/control/keyboard_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
struct InTune : KeyboardBench
{
    explicit InTune(const char *text = "44100 1024 0.5 1 8 k")
        : KeyboardBench(create_itpolyvkey(text), 3)
    {
    }
    void load(const std::string &text)
    {
        std::istringstream in(text + "\n}\n");
        b.m->load_state(b.m, in);
    }
    std::string state()
    {
        std::ostringstream out;
        b.m->save_state(b.m, out, "");
        return out.str();
    }
    // The value of a state line.
    float saved(const char *name)
    {
        const std::string text = state(), key = std::string(" ") + name + " ";
        const size_t at = text.find(key);
        return at == std::string::npos ? NAN : strtof(text.c_str() + at + key.size(), nullptr);
    }
    // The voice whose pitch at sample k is nearest the note's (tuning off), or -1.
    int voiceOf(int note, int k, int voices = 8)
    {
        for (int v = 0; v < voices; ++v)
            if (gate(v, k) == 1.0f && fabsf(pitch(v, k) - (note - 60) / 12.0f) < 0.03f)
                return v;
        return -1;
    }
};

// Octaves by which just intonation narrows the major third and widens the fifth.
const float third = 0.011408333f;
const float fifth = 0.0016291667f;
} // namespace

TEST(Itpolyvkey, TuningOffPlaysEqualTemperamentWithNoStartErrorOrGlide)
{
    InTune k;
    ASSERT_NE(k.b.m, nullptr);
    EXPECT_EQ(k.b.m->num_outputs, 24);
    EXPECT_STREQ(k.b.m->type_name, "itpolyvkey");
    k.b.set(12, MESSAGE_MIDI_INT, 127); // the largest start error: used only with tuning on
    k.render(512, {noteOn(0, 60, 64), noteOn(0, 64, 96), noteOn(0, 67, 127)});
    const struct
    {
        int note;
        float velocity;
    } notes[] = {{60, 0.5f}, {64, 0.75f}, {67, 0.9921875f}};
    for (const auto &n : notes)
    {
        const int v = k.voiceOf(n.note, 511);
        ASSERT_GE(v, 0) << n.note;
        EXPECT_EQ(k.gate(v, 15), 0.0f);
        for (int s = 0; s < 512; ++s)
            ASSERT_EQ(k.pitch(v, s), (n.note - 60) / 12.0f) << n.note << ' ' << s;
        EXPECT_EQ(k.velocity(v, 511), n.velocity);
    }
}

TEST(Itpolyvkey, SwitchingTuningOnRetunesHeldVoicesAtTheNextBlockAndTheDepthScalesIt)
{
    InTune k;
    k.b.set(11, MESSAGE_MIDI_INT, 0); // tuning time 1 ms: glides of 44 samples at 44.1 kHz
    k.render(512, {noteOn(0, 60, 100), noteOn(0, 64, 100)});
    const int c = k.voiceOf(60, 511), e = k.voiceOf(64, 511);
    ASSERT_GE(c, 0);
    ASSERT_GE(e, 0);
    EXPECT_EQ(k.pitch(e, 511) - k.pitch(c, 511), 4.0f / 12.0f);

    k.b.set(13, MESSAGE_MIDI_INT, 1);
    k.render(512);
    EXPECT_NE(k.pitch(e, 42) - k.pitch(c, 42), k.pitch(e, 43) - k.pitch(c, 43)) << "gliding";
    EXPECT_NEAR(k.pitch(e, 43) - k.pitch(c, 43), 4.0f / 12.0f - third, 1e-6f);
    EXPECT_NEAR(k.pitch(e, 511) - k.pitch(c, 511), 4.0f / 12.0f - third, 1e-6f);

    k.b.set(10, MESSAGE_MIDI_INT, 0); // depth 0: back to equal temperament
    k.render(512);
    EXPECT_EQ(k.pitch(c, 43), 0.0f);
    EXPECT_EQ(k.pitch(e, 43), 4.0f / 12.0f);
}

TEST(Itpolyvkey, NotesStruckWithTuningOnStartTunedAndTheLowestCanBeMuted)
{
    InTune k;
    k.b.set(13, MESSAGE_MIDI_INT, 127);
    k.b.set(21, MESSAGE_MIDI_INT, 1);
    k.b.set(11, MESSAGE_MIDI_INT, 0); // 44 samples to glide as later notes of the chord retune
    k.render(512, {noteOn(0, 60, 100), noteOn(0, 64, 100), noteOn(0, 67, 100)});
    const int e = k.voiceOf(64, 511), g = k.voiceOf(67, 511);
    ASSERT_GE(e, 0);
    ASSERT_GE(g, 0);
    EXPECT_EQ(k.gatesUp(511, 8), 2) << "the voice of 60 is muted";
    // 67 is the chord's root of tuning: 60 sits a just fifth below it and 64 a just third above 60.
    EXPECT_NEAR(k.pitch(e, 100) - k.pitch(g, 100), (4.0f - 7.0f) / 12.0f - third - fifth, 1e-6f);
    k.render(512, {noteOff(0, 60)});
    EXPECT_EQ(k.gate(e, 511), 0.0f) << "64 is now the lowest";
    EXPECT_EQ(k.gate(g, 511), 1.0f);
}

TEST(Itpolyvkey, AllNotesOffAlsoReleasesTheTuningRecords)
{
    InTune k;
    k.b.set(13, MESSAGE_MIDI_INT, 127);
    k.render(512, {noteOn(0, 60, 100), noteOn(0, 64, 100), noteOn(0, 67, 100)});
    k.render(512, {controller(0, 123, 0)});
    EXPECT_EQ(k.gatesUp(511, 8), 0);
    // Alone, 69 has no partner to be tuned against; any of the chord's notes would move it.
    k.render(512, {noteOn(0, 69, 100)});
    const int a = k.sounding(511, 8);
    ASSERT_GE(a, 0);
    EXPECT_EQ(k.pitch(a, 511), 9.0f / 12.0f);
}

TEST(Itpolyvkey, ScaledSettingsSpanTheirRangeOver120StepsAndReportOver127)
{
    const struct
    {
        int id, m;
        const char *name;
        float value;
        int reported;
    } cases[] = {
        {11, 0, "tuning_time", 1.0f, 0},
        {11, 30, "tuning_time", 8.40896f, 32},
        {11, 120, "tuning_time", 5000.0f, 127},
        {11, 127, "tuning_time", 8217.57f, 134},
        {11, 100000, "tuning_time", 8217.57f, 134},
        {12, 0, "tuning_error", 0.1f, 0},
        {12, 120, "tuning_error", 200.0f, 127},
        {31, 0, "vibrato_depth", 1.0f / 4800.0f, 0},
        {31, 120, "vibrato_depth", 1.0f, 127},
        {32, 120, "vibrato_speed", 20.0f, 127},
        {33, 0, "vibrato_error", 0.001f, 0},
        {34, 120, "vibrato_delay", 5000.0f, 127},
    };
    for (const auto &c : cases)
    {
        InTune k;
        k.b.set(c.id, MESSAGE_MIDI_INT, (float)c.m);
        EXPECT_NEAR(k.saved(c.name), c.value, c.value * 1e-4f) << c.name << ' ' << c.m;
        const auto answer = k.b.get(c.id);
        EXPECT_EQ(answer.first, 0);
        EXPECT_EQ(answer.second.kind, MESSAGE_MIDI_INT);
        EXPECT_EQ(answer.second.value.i, c.reported) << c.name << ' ' << c.m;
    }
    InTune k;
    EXPECT_EQ(k.b.get(12).second.value.i, 0) << "tuning error 0 reads 0";
    const struct
    {
        int id, m, reported;
    } plain[] = {{10, 127, 127}, {10, 0, 0}, {13, 5, 1}, {13, 0, 0},   {20, 1, 1},
                 {21, 1, 1},     {30, 2, 1}, {30, 0, 0}, {40, 96, 96}, {40, 0, 0}};
    for (const auto &c : plain)
    {
        k.b.set(c.id, MESSAGE_MIDI_FLOAT, (float)c.m);
        EXPECT_EQ(k.b.get(c.id).second.value.i, c.reported) << c.id << ' ' << c.m;
    }
    for (int id : {2, 3, 4, 14, 35})
        EXPECT_EQ(k.b.get(id).first, 1) << id;
}

TEST(Itpolyvkey, StateTextRoundTripsAndALoadedLowestTemperedSetsTheAllocatorsMode)
{
    InTune a;
    RecordingListener listener;
    attach_listener(a.b.m, &listener);
    a.load(" lowest_tempered 1\n tuning_on_off 3\n vibrato_speed 5\n bogus 2\n velocity_curve 1.5");
    EXPECT_EQ(a.b.get(20).second.value.i, 1);
    EXPECT_EQ(a.b.get(13).second.value.i, 1);
    EXPECT_EQ(listener.ids(), (std::vector<int>{10, 11, 12, 13, 20, 21, 30, 31, 32, 33, 34, 40}));
    const std::string text = a.state();
    EXPECT_EQ(text, " lowest_tempered   1\n"
                    " lowest_muted      0\n"
                    " tuning_depth      1\n"
                    " tuning_time       1000\n"
                    " tuning_error      0\n"
                    " tuning_on_off     1\n"
                    " vibrato_on_off    0\n"
                    " vibrato_depth     0.00833333\n"
                    " vibrato_speed     5\n"
                    " vibrato_error     1\n"
                    " vibrato_delay     0\n"
                    " velocity_curve    1.5\n");
    InTune b;
    b.load(text);
    EXPECT_EQ(b.state(), text);
}

// Unbounded loaded values once made the vibrato's phase wrap run without end and overflowed the
// glide and delay sample counts.
TEST(Itpolyvkey, LoadedSettingsAreHeldToWhatMessagesReachSoTheAudioThreadCannotHang)
{
    InTune k;
    k.load(" vibrato_on_off 1\n tuning_on_off 1\n vibrato_speed 1e30\n tuning_time 3e38\n"
           " vibrato_delay 1e30\n tuning_error 1e30\n vibrato_error -5\n vibrato_depth nan");
    for (int id : {11, 12, 32, 34})
        EXPECT_EQ(k.b.get(id).second.value.i, 134) << id;
    EXPECT_EQ(k.saved("vibrato_error"), 0.0f);
    EXPECT_NEAR(k.saved("vibrato_depth"), 1.0f / 120.0f, 1e-7f) << "no number: ignored";
    k.load(" vibrato_delay 0");
    bool finite = true;
    for (int chunk = 0; chunk < 4; ++chunk)
    {
        k.render(512, chunk == 0 ? std::vector<t_midi_event>{noteOn(0, 60, 100), noteOn(5, 67, 90)}
                                 : std::vector<t_midi_event>{});
        for (const std::vector<float> &out : k.b.out)
            finite = finite && std::all_of(out.begin(), out.end(),
                                           [](float x) { return isfinite(x) && fabsf(x) < 4.0f; });
    }
    EXPECT_TRUE(finite);
    EXPECT_EQ(k.gatesUp(511, 8), 2);
}

TEST(Itpolyvkey, VibratoStartsAfterItsDelayAndSwingsByItsDepth)
{
    InTune k;
    // Spread 0: every note gets exactly the speed, depth and delay set.
    k.load(" vibrato_on_off 1\n vibrato_error 0\n vibrato_speed 10\n vibrato_depth 0.1\n"
           " vibrato_delay 10");
    std::vector<float> pitch;
    int v = -1;
    for (int chunk = 0; chunk < 10; ++chunk)
    {
        k.render(512, chunk == 0 ? std::vector<t_midi_event>{noteOn(0, 60, 100)}
                                 : std::vector<t_midi_event>{});
        if (v < 0)
            v = k.sounding(511, 8);
        ASSERT_GE(v, 0);
        for (int s = 0; s < 512; ++s)
            pitch.push_back(k.pitch(v, s));
    }
    // 10 ms at 44.1 kHz, counted from the note-on through the retrigger gap.
    EXPECT_EQ(pitch[440], 0.0f);
    EXPECT_GT(pitch[441], 0.0f);
    // One period is 4,410 samples; the cubic peaks a fifth of the way in at the full depth.
    const auto period = pitch.begin() + 441;
    const auto top = std::max_element(period, period + 4410);
    const auto bottom = std::min_element(period, period + 4410);
    EXPECT_NEAR(*top, 0.1f, 1e-5f);
    EXPECT_NEAR(*bottom, -0.1f, 1e-5f);
    EXPECT_NEAR(top - period, 0.2113f * 4410, 3);
    EXPECT_NEAR(bottom - period, 0.7887f * 4410, 3);
    EXPECT_NEAR(pitch[441 + 4410 + 100], pitch[441 + 100], 1e-4f);
}

TEST(Itpolyvkey, SampleRateThatIsNoPositiveNumberGivesNoModule)
{
    for (const char *bad :
         {"0 1024 0.5 1 4 k", "-44100 1024 0.5 1 4 k", "nan 1024 0.5 1 4 k", "inf 1024 0.5 1 4 k"})
        EXPECT_EQ(create_itpolyvkey(bad), nullptr) << bad;
}
