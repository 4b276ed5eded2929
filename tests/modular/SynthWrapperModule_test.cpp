/*
 * Runs a small graph inside a wrapper module and checks what passes between the two. Audio enters
 * through a source handed to the wrapper or through its own input ports, runs through the embedded
 * nodes and leaves through a handed output pair or the wrapper's output ports. A sync port and a
 * reset are passed down to the embedded graph, while parameter changes stay with the wrapper's
 * subclass. The choice of ports is made during setup, so it has to be fixed before the module is
 * created.
 */
#include "modular/CSyncInputPort.h"
#include "modular/FloatBufferAudioInSource.h"
#include "modular/SynthWrapperModule.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/creators.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{

// A wrapper around a small embedded graph: "src" (a constant 0.5 plus input 1 of the wrapper's
// graph) and a sync-taking node, written out through stereo_audio_out.
class TestWrapper : public SynthWrapperModule
{
public:
    static constexpr const char *typeName = "test_wrapper";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;
    // The creator constructs the object and runs setup in one go, which leaves no moment to set a
    // member in between. The choice therefore travels through a static that setup reads.
    static inline bool ownPortsNext = false;

    void setup(std::istream &) override
    {
        if (ownPortsNext)
            useOwnPorts(1, 0, 1, 2);
        embedded.setup(nullptr, nullptr, this, embeddedQueue(), getSampleRate(), nullptr, nullptr,
                       4, 1);
        setEmbeddedGraph(&embedded);
        // Every field is filled in before addOwnParameter, since registration already reports the
        // parameter and produces the first entry in changes.
        gain = new DirectParameter();
        gain->index = 5;
        gain->name = "gain";
        gain->minimum = 0.0f;
        gain->maximum = 10.0f;
        addOwnParameter(gain, 0);
    }
    // The embedded graph was set up with this module and its queue, so it is taken down before the
    // base class releases its own part.
    void release() override
    {
        embedded.teardown();
        SynthWrapperModule::release();
    }
    void onOwnParameterChanged(int id, Parameter *parameter, bool loaded) override
    {
        changes.push_back({id, parameter->getValue(), loaded});
    }

    struct Change
    {
        int id;
        float value;
        bool loaded;
    };
    std::vector<Change> changes;
    DirectParameter *gain = nullptr;
    // Left runs through src, which adds 0.5, while right goes straight from input to output. A
    // left input of 0.25 thus comes out as 0.75, and swapped channels are noticed at once.
    TestSynth embedded{[](TestSynth &g)
                       {
                           g.add("in", create_stereo_audio_in, true, nullptr);
                           g.addType("src", "test_node", node_args(1, 1, 0.5f).c_str());
                           g.addType("sync", "test_node",
                                     node_args(0, 0, 0, 0, NODE_HOST_SYNC).c_str());
                           g.add("out", create_stereo_audio_out, true, nullptr);
                           g.connect("in", 1, "src", 1, false);
                           g.connect("src", 1, "out", 1, false);
                           g.connect("in", 2, "out", 2, false);
                           return true;
                       }};
};

struct Wrapper : ModuleBench
{
    explicit Wrapper(bool ownPorts) : ModuleBench(make(ownPorts)) {}
    static t_module *make(bool ownPorts)
    {
        // Written on every creation, so a value left by an earlier test cannot leak into this one.
        TestWrapper::ownPortsNext = ownPorts;
        return create_standard_module<TestWrapper>("48000 1024 fx");
    }
    TestWrapper *x() const { return standard_module_adapter::object<TestWrapper>(m); }
};

} // namespace

TEST(SynthWrapperModule, SubBlocksFollowEachOtherInTheHandedBuffers)
{
    Wrapper w(false);
    ASSERT_NE(w.m, nullptr);
    for (int kind : {SETUP_MIDI_IN, SETUP_HOST_SYNC, SETUP_AUDIO_IN, SETUP_AUDIO_OUT})
        EXPECT_EQ(setup_accepts(w.m, kind), 1) << kind;
    EXPECT_EQ(setup_accepts(w.m, SETUP_AUDIO_SEND), 0);

    // Filled with -1, a value the graph does not produce here, so frames that were not written
    // stand out.
    std::vector<float> left(512, -1.0f), right(512, -1.0f);
    t_output_pair pair{left.data(), right.data()};
    EXPECT_EQ(setup_send_output_pair(w.m, SETUP_AUDIO_OUT, &pair), 0);
    // Two calls of 256 must fill all 512 frames: the second one continues at frame 256 instead of
    // starting over.
    w.process(256);
    w.process(256);
    EXPECT_EQ(left, std::vector<float>(512, 0.5f)); // no input source: src plays its constant
    EXPECT_EQ(right, std::vector<float>(512, 0.0f));

    std::vector<float> inLeft(512, 0.25f), inRight(512, 0.125f);
    const float *channels[2] = {inLeft.data(), inRight.data()};
    FloatBufferAudioInSource source(channels, 2);
    EXPECT_EQ(setup_send_audio_in(w.m, &source), 0);
    setup_send_output_pair(w.m, SETUP_AUDIO_OUT, &pair); // a new chunk rewinds the pair
    w.process(128);
    EXPECT_EQ(left[127], 0.75f);
    EXPECT_EQ(right[127], 0.125f);
    // Left over from the first pass: after the rewind only frames 0 to 127 were rewritten, now
    // with 0.25 + 0.5.
    EXPECT_EQ(left[128], 0.5f);
}

TEST(SynthWrapperModule, OwnPortsRenderBetweenTheModulesPorts)
{
    Wrapper w(true);
    EXPECT_EQ(setup_accepts(w.m, SETUP_AUDIO_IN), 0);
    EXPECT_EQ(setup_accepts(w.m, SETUP_AUDIO_OUT), 0);
    // Room for four frames only. The call that hands the pair over still returns 0, but the 200
    // frames processed below must not be written here.
    float ignored[4];
    t_output_pair pair{ignored, ignored};
    EXPECT_EQ(setup_send_output_pair(w.m, SETUP_AUDIO_OUT, &pair), 0);
    w.input(1, std::vector<float>(512, 0.25f));
    w.input(2, std::vector<float>(512, 9.0f)); // not configured: the left input feeds both
    w.process(200);
    // Left is 0.25 + 0.5. Right is the bare 0.25 of input 1; a 9 here would mean that input 2 was
    // read after all.
    EXPECT_EQ(w.out[0][199], 0.75f);
    EXPECT_EQ(w.out[1][199], 0.25f);
    // Frame 200 still has the bench's fill value, so rendering stopped exactly at the requested
    // length.
    EXPECT_EQ(w.out[0][200], -99.0f);
}

TEST(SynthWrapperModule, SyncPortReachesTheEmbeddedGraphAndParametersTheSubclass)
{
    Wrapper w(false);
    TestWrapper *x = w.x();
    CSyncInputPort port;
    EXPECT_EQ(setup_send_host_sync(w.m, &port), 0);
    auto *sync = (t_test_node *)x->embedded.findModule("sync");
    EXPECT_EQ(sync->source, (void *)&port);

    // Only the load carries the loaded flag; a message with a value arrives without it.
    w.set(5, MESSAGE_VALUE, 2.0f);
    std::istringstream state("  gain 3\n}\n");
    w.m->load_state(w.m, state);
    ASSERT_EQ(x->changes.size(), 3u); // registration, message, load
    EXPECT_EQ(x->changes[1].value, 2.0f);
    EXPECT_FALSE(x->changes[1].loaded);
    EXPECT_EQ(x->changes[2].value, 3.0f);
    EXPECT_TRUE(x->changes[2].loaded);
    w.set(4, MESSAGE_VALUE, 1.0f); // not one of its own
    EXPECT_EQ(x->changes.size(), 3u);

    // Drops the entries from setup and loading, so that the count belongs to the reset alone.
    trace.clear();
    w.m->reset(w.m); // resets the embedded graph
    EXPECT_GT(trace.countOf('r'), 0);
}
