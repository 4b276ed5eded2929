/*
 * Runs the audio input, output, send and passthrough modules in two settings: joined in a small
 * synth graph that is rendered in chunks, and alone on a bench with plain buffers. A setup message
 * first hands a module its source or its output pair, then process or tick moves frames through
 * it; the input modules and the stereo output keep a position that a new setup message takes back
 * to the start. Other tests follow the on/off switch through messages, listener reports and state
 * text. The last ones create modules from text and by repository name, transport types included.
 */
#include "modular/CTypeRepository.h"
#include "modular/FloatBufferAudioInSource.h"
#include "modules/control/creators.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A graph of stereo_audio_in -> stereo_audio_out, rendered chunk by chunk as a host would.
struct AudioGraph
{
    // Ports in the graph are counted from 1, while the bench's in and out arrays further down are
    // counted from 0.
    TestSynth synth{[](TestSynth &g)
                    {
                        g.add("in", create_stereo_audio_in, true, nullptr);
                        g.add("out", create_stereo_audio_out, true, nullptr);
                        g.connect("in", 1, "out", 1, false);
                        g.connect("in", 2, "out", 2, false);
                        return true;
                    }};
    // Filled with -1 so that a frame left unwritten differs from a frame written as silence.
    std::vector<float> left = std::vector<float>(1024, -1.0f);
    std::vector<float> right = std::vector<float>(1024, -1.0f);

    AudioGraph() { synth.setup(nullptr, nullptr, nullptr, nullptr, 48000, nullptr, nullptr, 4, 1); }
    void render(int n, AudioInSource *source)
    {
        // A new pair pointing at the start of both buffers is passed on every call, so each chunk
        // lands at frame 0.
        t_output_pair pair{left.data(), right.data()};
        synth.render(nullptr, &pair, n, source);
    }
};

// Returns start + step * i, a different value per frame, so a shifted or repeated stretch shows up
// in a comparison.
std::vector<float> ramp(int n, float start, float step)
{
    std::vector<float> v((size_t)n);
    for (int i = 0; i < n; ++i)
        v[(size_t)i] = start + step * (float)i;
    return v;
}

} // namespace

TEST(AudioInOut, ChunkInTwoSubBlocksFillsConsecutiveFrames)
{
    AudioGraph g;
    // The test rests on this: 1024 frames need two sub-blocks of 512, and the second has to
    // continue at frame 512 in both source and destination.
    ASSERT_EQ(g.synth.subBlockLength(), 512);
    std::vector<float> inLeft = ramp(1024, 1.0f, 1.0f), inRight = ramp(1024, -1.0f, -1.0f);
    const float *channels[2] = {inLeft.data(), inRight.data()};
    FloatBufferAudioInSource source(channels, 2);
    for (int chunk = 0; chunk < 2; ++chunk) // the pair is handed again, so each chunk rewinds
    {
        g.render(1024, &source);
        // Exact equality holds because block rendering copies the samples. The output's per-sample
        // tick filters and saturates them instead, as a later test shows.
        EXPECT_EQ(g.left, inLeft) << chunk;
        EXPECT_EQ(g.right, inRight) << chunk;
    }
}

TEST(AudioInOut, MonoSourceFeedsBothChannels)
{
    AudioGraph g;
    std::vector<float> mono = ramp(512, 0.25f, 0.001f);
    const float *channels[1] = {mono.data()};
    // With a channel count of 1 there is no second pointer to read, so the right side has to reuse
    // the first.
    FloatBufferAudioInSource source(channels, 1);
    g.render(512, &source);
    for (int i : {0, 1, 255, 511})
    {
        EXPECT_EQ(g.left[(size_t)i], mono[(size_t)i]) << i;
        EXPECT_EQ(g.right[(size_t)i], mono[(size_t)i]) << i;
    }
}

TEST(AudioInOut, WithoutSourceTheGraphIsSilentAndOffWritesZeros)
{
    AudioGraph g;
    g.render(1024, nullptr);
    // The buffers held -1 before, so the zeros were really written.
    EXPECT_EQ(g.left, std::vector<float>(1024, 0.0f));
    EXPECT_EQ(g.right, std::vector<float>(1024, 0.0f));

    std::vector<float> ones(1024, 1.0f);
    const float *channels[1] = {ones.data()};
    FloatBufferAudioInSource source(channels, 1);
    // Parameter 1 of the output is its switch. The source still delivers ones, so the zeros that
    // follow come from the switch alone.
    g.synth.setParameterInt(g.synth.findModule("out")->index, 1, 0);
    g.render(1024, &source);
    EXPECT_EQ(g.left, std::vector<float>(1024, 0.0f));
    g.synth.setParameterInt(g.synth.findModule("out")->index, 1, 1);
    g.render(1024, &source);
    EXPECT_EQ(g.left, ones);
}

TEST(AudioInOut, AChunkWithoutInputNeverReadsThePreviousChunksSource)
{
    AudioGraph g;
    {
        // Source and samples live in this inner scope while the graph outlives them. An input
        // module that kept its old pointer would read freed memory in the next render.
        std::vector<float> ones(512, 1.0f);
        const float *channels[1] = {ones.data()};
        FloatBufferAudioInSource source(channels, 1);
        g.render(512, &source);
        EXPECT_EQ(g.left[0], 1.0f);
    } // the source and its buffer are gone, as after a host's chunk
    g.render(512, nullptr);
    // The comparison covers 512 frames because neither render writes beyond them; the rest of the
    // buffers still holds -1.
    EXPECT_EQ(std::vector<float>(g.left.begin(), g.left.begin() + 512),
              std::vector<float>(512, 0.0f));
    EXPECT_EQ(std::vector<float>(g.right.begin(), g.right.begin() + 512),
              std::vector<float>(512, 0.0f));
}

TEST(AudioInOut, InputModulesReadTheirSourceAndForgetANullOne)
{
    std::vector<float> a = ramp(512, 10.0f, 1.0f), b = ramp(512, 20.0f, 1.0f);
    const float *channels[2] = {a.data(), b.data()};
    FloatBufferAudioInSource source(channels, 2);

    ModuleBench mono(create_audio_in("48000 1024 ain"));
    ModuleBench stereo(create_stereo_audio_in("48000 1024 sin"));
    ASSERT_EQ(mono.m->num_outputs, 1);
    ASSERT_EQ(stereo.m->num_outputs, 2);
    EXPECT_STREQ(mono.m->type_name, "audio_in");
    EXPECT_STREQ(stereo.m->type_name, "stereo_audio_in");
    for (ModuleBench *bench : {&mono, &stereo})
    {
        EXPECT_EQ(setup_send_audio_in(bench->m, &source), 1);
        // Two stretches of 256 show that the module keeps its read position between calls: the
        // second starts at 10 + 256 = 266 and ends at 10 + 511 = 521.
        bench->process(256);
        bench->process(256);
        EXPECT_EQ(bench->out[0][0], 266.0f); // the second stretch: frames 256 on
        EXPECT_EQ(bench->out[0][255], 521.0f);
        EXPECT_EQ(setup_send_audio_in(bench->m, &source), 1); // a new chunk starts again
        bench->m->tick(bench->m);
        EXPECT_EQ(bench->out[0][0], 10.0f);
    }
    // The tick above was the stereo module's first frame after its restart, so its second channel
    // shows the first sample of b.
    EXPECT_EQ(stereo.out[1][0], 20.0f);

    for (ModuleBench *bench : {&mono, &stereo})
    {
        // Null is a valid setup that replaces the earlier source. It returns 1 like any other, and
        // both process and tick then deliver zeros.
        EXPECT_EQ(setup_send_audio_in(bench->m, nullptr), 1);
        bench->process(512);
        for (auto &out : bench->out)
            EXPECT_EQ(out, std::vector<float>(512, 0.0f));
        bench->m->tick(bench->m);
        EXPECT_EQ(bench->out[0][0], 0.0f);

        // No parameters, no state.
        auto [answer, reply] = bench->get(7);
        // Even an id that stands for nothing is answered, with an integer 0.
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(reply.kind, MESSAGE_MIDI_INT);
        EXPECT_EQ(reply.value.i, 0);
        std::ostringstream saved;
        EXPECT_EQ(bench->m->save_state(bench->m, saved, "  "), 0);
        EXPECT_EQ(saved.str(), "");
        // A module without state still has to consume its block through the closing brace.
        // Otherwise the reader of the next block would start on these leftover lines.
        std::istringstream block("  on 1\n  gain 0.5\n}\nnext");
        bench->m->load_state(bench->m, block);
        std::string rest;
        block >> rest;
        EXPECT_EQ(rest, "next");
    }
}

TEST(AudioInOut, StereoOutputPerSamplePathLowPassesAndSaturates)
{
    ModuleBench out(create_stereo_audio_out("48000 1024 sout"));
    std::vector<float> left(4, -1.0f), right(4, -1.0f);
    t_output_pair pair{left.data(), right.data()};
    EXPECT_EQ(setup_send_output_pair(out.m, SETUP_AUDIO_OUT, &pair), 1);
    out.in[0][0] = 0.5f;
    out.in[1][0] = 1e-10f; // flushed to an exact zero
    out.m->tick(out.m);
    // At 48000 Hz k is about 2.880, which gives b0 = 0.2951 and a1 = 0.1803.
    const float k = 138230.08f / 48000.0f;
    const float b0 = 0.5f * k / (k + 2.0f), a1 = (k - 2.0f) / (k + 2.0f);
    // The history is empty on the first tick, so one term is left: 0.625 * atan(0.2951 * 0.5) =
    // 0.0915.
    const float y0 = 0.625f * atanf(b0 * 0.5f);
    EXPECT_FLOAT_EQ(left[0], y0);
    EXPECT_EQ(right[0], 0.0f);
    out.m->tick(out.m); // x1 = 0.5, y1 = y0; "on" is not consulted here
    // The feedback term uses the saturated output y0, not the filter's value before atanf. In
    // numbers: 0.1475 - 0.0165 + 0.1475 = 0.2786, and 0.625 * atan(0.2786) is about 0.170.
    EXPECT_FLOAT_EQ(left[1], 0.625f * atanf(b0 * 0.5f - a1 * y0 + b0 * 0.5f));
    out.in[0][0] = 0.0f;
    out.in[1][0] = 0.0f;
    // The pair is handed over before each tick to return the write position to frame 0. The
    // buffers hold four frames, so 200 ticks in a row would run past their end.
    for (int i = 0; i < 200; ++i)
    {
        left.assign(4, -1.0f);
        right.assign(4, -1.0f);
        pair = {left.data(), right.data()};
        setup_send_output_pair(out.m, SETUP_AUDIO_OUT, &pair);
        out.m->tick(out.m);
    }
    EXPECT_EQ(left[0], 0.0f); // the decay ends in exact zeros
    EXPECT_EQ(right[0], 0.0f);
    EXPECT_EQ(left[1], -1.0f); // one frame per tick
}

TEST(AudioInOut, StereoOutputSwitchReportsAndSaves)
{
    ModuleBench out(create_stereo_audio_out("44100 1024 sout"));
    RecordingListener listener;
    attach_listener(out.m, &listener);
    // The rows share one module and their results alternate, so a message without effect would
    // fail its row. MIDI values are cut to an integer first: 0.7 becomes 0 and is off, 5 is
    // non-zero and is on.
    struct Case
    {
        int kind;
        float value;
        int on;
    } cases[] = {{MESSAGE_MIDI_FLOAT, 0.7f, 0},
                 {MESSAGE_MIDI_INT, 5, 1},
                 {MESSAGE_VALUE, 1.0f, 0},
                 {MESSAGE_MIDI_FLOAT, 1.0f, 1},
                 {MESSAGE_MIDI_INT, 0, 0},
                 {MESSAGE_MIDI_FLOAT, 3e9f, 1}}; // beyond int: the top of the range
    for (const Case &c : cases)
    {
        listener.messages.clear();
        out.set(1, c.kind, c.value);
        // Ids 1 and 2 both read the switch, but a change made through id 1 is reported to the
        // listener once, under id 2.
        EXPECT_EQ(out.get(1).second.value.i, c.on) << c.kind << " " << c.value;
        EXPECT_EQ(out.get(2).second.value.i, c.on);
        ASSERT_EQ(listener.messages.size(), 1u);
        EXPECT_EQ(listener.messages[0].id, 2);
        EXPECT_EQ(listener.messages[0].value.i, c.on);
    }
    EXPECT_EQ(out.get(3).first, 1);
    out.set(1, MESSAGE_MIDI_INT, 0);
    std::ostringstream saved;
    out.m->save_state(out.m, saved, "  ");
    // The indent passed in comes first, then a space of the module's own, hence three spaces
    // before the name.
    EXPECT_EQ(saved.str(), "   on 0\n");
}

TEST(AudioInOut, AudioOutCopiesToBothChannelsWithoutAdvancing)
{
    ModuleBench mono(create_audio_out("44100 1024 aout"));
    ModuleBench stereo(create_stereo_audio_send("44100 1024 send"));
    // Both creators produce the record name audio_send, so the name does not tell mono from
    // stereo; the number of inputs does.
    EXPECT_STREQ(mono.m->type_name, "audio_send");
    EXPECT_STREQ(stereo.m->type_name, "audio_send");
    ASSERT_EQ(mono.m->num_inputs, 1);
    ASSERT_EQ(stereo.m->num_inputs, 2);
    mono.input(1, ramp(512, 1.0f, 1.0f));
    stereo.input(1, ramp(512, 1.0f, 1.0f));
    stereo.input(2, ramp(512, -1.0f, -1.0f));

    std::vector<float> left(8, 0.0f), right(8, 0.0f);
    mono.process(4); // no destinations yet: nothing written, nothing crashes
    t_output_pair pair{left.data(), right.data()};
    EXPECT_EQ(setup_send_output_pair(mono.m, SETUP_AUDIO_SEND, &pair), 1);
    // The same pair under the other setup kind is refused, and the destinations set just before
    // stay in use.
    EXPECT_EQ(setup_send_output_pair(mono.m, SETUP_AUDIO_OUT, &pair), 0);
    mono.process(4);
    // This second call writes 1, 2 over the first two frames again. Had the module advanced,
    // frames 4 and 5 would hold them instead of zeros.
    mono.process(2);
    EXPECT_EQ(left, (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(right, left);

    setup_send_output_pair(stereo.m, SETUP_AUDIO_SEND, &pair);
    stereo.process(3);
    EXPECT_EQ(left[2], 3.0f);
    EXPECT_EQ(right[2], -3.0f);
    stereo.set(1, MESSAGE_MIDI_FLOAT, 0.7f); // truncates to 0: off
    left.assign(8, 0.0f);
    stereo.process(3);
    EXPECT_EQ(left[0], 0.0f);
}

TEST(AudioInOut, AudioOutStateAndReports)
{
    ModuleBench out(create_audio_out("44100 1024 aout"));
    RecordingListener listener;
    attach_listener(out.m, &listener);
    out.set(1, MESSAGE_MIDI_FLOAT, 0.7f);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].id, 2);
    EXPECT_EQ(listener.messages[0].value.i, 0);
    // For this module the query itself returns 0, although the reply does carry the switch value.
    EXPECT_EQ(out.get(1).first, 0);
    EXPECT_EQ(out.get(2).first, 0);
    out.set(1, MESSAGE_MIDI_FLOAT, 1.0f);
    EXPECT_EQ(out.get(2).second.value.i, 1);

    std::ostringstream saved;
    out.m->save_state(out.m, saved, "  ");
    // The padding between name and value is part of the saved text and is wider than in the stereo
    // output's state.
    EXPECT_EQ(saved.str(), "   on     1\n");

    // The rows build on each other in one module. A block without an "on" line keeps the previous
    // value: 0 after the first row, 1 after the third.
    struct Case
    {
        const char *block;
        int on;
    } cases[] = {{"  on 0\n}\n", 0}, {"  other 3\n}\n", 0}, {"  on 1\n}\n", 1}, {"}\n", 1}};
    for (const Case &c : cases)
    {
        listener.messages.clear();
        std::istringstream in(c.block);
        out.m->load_state(out.m, in);
        EXPECT_EQ(out.get(1).second.value.i, c.on) << c.block;
        // Loading reports ids 1 and 2, in that order, even if the value did not change, whereas a
        // parameter message reports id 2 alone.
        EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2})) << c.block;
    }
}

// The switch is 0 or 1 whatever a state text or a message holds: any other number switches on.
TEST(AudioInOut, AudioOutSwitchStaysZeroOrOne)
{
    ModuleBench out(create_audio_out("44100 1024 aout"));
    std::vector<float> left(4, 0.0f), right(4, 0.0f);
    t_output_pair pair{left.data(), right.data()};
    setup_send_output_pair(out.m, SETUP_AUDIO_SEND, &pair);
    out.input(1, ramp(512, 1.0f, 1.0f));
    for (const char *block : {"  on 7\n}\n", "  on -1\n}\n"})
    {
        // Switched off beforehand, so that the 1 found afterwards can only come from the loaded
        // text.
        out.set(1, MESSAGE_MIDI_INT, 0);
        std::istringstream in(block);
        out.m->load_state(out.m, in);
        EXPECT_EQ(out.get(1).second.value.i, 1) << block;
        std::ostringstream saved;
        out.m->save_state(out.m, saved, "");
        // The stored switch is written back as 1, not as the 7 or -1 that was loaded.
        EXPECT_EQ(saved.str(), " on     1\n") << block;
        left.assign(4, 0.0f);
        out.process(2);
        // The ramp starts 1, 2, so 2 in the second frame confirms that the switch lets the sound
        // through too.
        EXPECT_EQ(left[1], 2.0f) << block;
    }
    out.set(1, MESSAGE_MIDI_FLOAT, 3e9f);
    EXPECT_EQ(out.get(1).second.value.i, 1);
    // Negative values count as on as well, even one below the range of int.
    out.set(1, MESSAGE_MIDI_FLOAT, -3e9f);
    EXPECT_EQ(out.get(1).second.value.i, 1);
}

TEST(AudioInOut, EachTypeAcceptsOnlyItsOwnSetupKind)
{
    struct Case
    {
        t_module *(*creator)(const char *);
        int kind;
    } cases[] = {{create_audio_in, SETUP_AUDIO_IN},
                 {create_stereo_audio_in, SETUP_AUDIO_IN},
                 {create_audio_out, SETUP_AUDIO_SEND},
                 {create_stereo_audio_send, SETUP_AUDIO_SEND},
                 {create_stereo_audio_out, SETUP_AUDIO_OUT},
                 {create_stereo_audio_out_unbound, SETUP_AUDIO_OUT},
                 {create_transport, SETUP_HOST_SYNC},
                 {create_transport_slave, SETUP_VIRTUAL_SYNC_INPUT},
                 {create_start_stop_send, SETUP_START_STOP_SEND}};
    for (const Case &c : cases)
    {
        t_module *m = c.creator("44100 1024 m");
        ASSERT_NE(m, nullptr);
        for (int kind = 0; kind < SETUP_KIND_COUNT; ++kind)
        {
            EXPECT_EQ(setup_accepts(m, kind) != 0, kind == c.kind) << m->type_name << " " << kind;
            if (kind != c.kind)
            {
                // The payload is null here, so a handler has to turn down a foreign setup kind
                // before it touches its arguments.
                EXPECT_EQ(m->handle_message(m, kind, nullptr, nullptr, nullptr), 0)
                    << m->type_name << " " << kind;
            }
        }
        // These modules are created without a bench, so the test frees them itself.
        module_free(m);
    }
}

TEST(AudioInOut, MalformedCreationTextsGiveNoModule)
{
    t_module *(*creators[])(const char *) = {
        create_audio_in,  create_stereo_audio_in, create_audio_out,      create_stereo_audio_out,
        create_transport, create_transport_slave, create_start_stop_send};
    // The texts lack one field after another or hold a word where a number belongs. The creator
    // has to return null, not a half-built module.
    for (auto creator : creators)
        for (const char *text : {"", "44100", "44100 1024", "fast 1024 name", "44100 big name"})
            EXPECT_EQ(creator(text), nullptr) << '"' << text << '"';
    // Passthrough expects a channel count before the name. 2000000000 still fits an int, so it is
    // the upper limit that rejects it and not the number parsing.
    for (const char *text : {"44100 1024 p", "44100 1024 -1 p", "44100 1024 two p",
                             "44100 1024 4097 p", "44100 1024 2000000000 p"})
        EXPECT_EQ(create_passthrough(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_passthrough(nullptr), nullptr);
    EXPECT_EQ(create_transport(nullptr), nullptr);
}

TEST(AudioInOut, PassthroughCopiesEveryChannel)
{
    ModuleBench p(create_passthrough("44100 1024 3 thru"));
    ASSERT_EQ(p.m->num_inputs, 3);
    ASSERT_EQ(p.m->num_outputs, 3);
    EXPECT_STREQ(p.m->type_name, "passthrough");
    for (int k = 0; k < 3; ++k)
        p.in[(size_t)k].assign(512, (float)(k + 1));
    // Of the 512 prepared frames 100 are processed: frame 99 is the last one written, and frame
    // 100 keeps the bench's fill value of -99.
    p.process(100);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(p.out[(size_t)k][99], (float)(k + 1));
        EXPECT_EQ(p.out[(size_t)k][100], -99.0f);
    }
    // 4096 channels is the largest count accepted; 4097 was refused in the test above.
    t_module *widest = create_passthrough("44100 1024 4096 wide");
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(widest->num_inputs, 4096);
    module_free(widest);
    // Zero channels is valid too, and processing such a module simply has nothing to copy.
    ModuleBench none(create_passthrough("44100 1024 0 empty"));
    ASSERT_NE(none.m, nullptr);
    none.process(64);
}

TEST(AudioInOut, TypesAreFoundByNameInTheRepository)
{
    CTypeRepository repository;
    repository.registerAll();
    // The name used for lookup and the type_name in the created module can differ: audio_out
    // yields audio_send, and master_sync_input yields transport_slave. Code that compares
    // type_name with a repository name has to allow for this.
    struct Case
    {
        const char *type;
        const char *record;
        int inputs, outputs;
    } cases[] = {{"audio_in", "audio_in", 0, 1},
                 {"stereo_audio_in", "stereo_audio_in", 0, 2},
                 {"audio_out", "audio_send", 1, 0},
                 {"stereo_audio_out", "stereo_audio_out", 2, 0},
                 {"master_sync_input", "transport_slave", 0, 3},
                 {"master_recorder_trig", "start_stop_send", 1, 0}};
    for (const Case &c : cases)
    {
        CModuleType *type = repository.lookupModuleType(c.type);
        ASSERT_NE(type, nullptr) << c.type;
        // The port counts come from the type itself, before any module of it has been created.
        EXPECT_EQ(type->inputCount(), (uint32_t)c.inputs) << c.type;
        EXPECT_EQ(type->outputCount(), (uint32_t)c.outputs) << c.type;
        t_module *m = type->create("48000 1024 one");
        ASSERT_NE(m, nullptr) << c.type;
        EXPECT_STREQ(m->type_name, c.record);
        EXPECT_STREQ(m->name, "one");
        module_free(m);
    }
}
