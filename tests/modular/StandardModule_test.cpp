// StandardModule placed in real records by the class-module creator: trigger-split processing, idle
// processing, accessors, parameter registration with smoothers, listener reports and the
// asynchronous callback.
#include "modular/StandardModule.h"
#include "modular/wires.h"
#include "modules/adapters/standard_module_adapter.h"
#include "parameters/DirectParameter.h"
#include "tests/modular/module_rig.h"
#include "tests/modular/test_parameters.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <vector>

namespace
{
// One entry per process call, so that a test can check where a block was cut as well as that it
// was processed.
struct Call
{
    bool idle;
    int length;
    int offset;     // segment offset during the call
    int bufferStep; // how far inputBuffer(2) points into the block
};

// Creation text: sample rate, buffer size, trigger input, idle processing (0/1), name.
class SplitProbe : public StandardModule
{
public:
    static constexpr const char *typeName = "split_probe";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override
    {
        // Preset because a stream that has already failed leaves the variable as it is; a creation
        // text that ends early then means no idle processing.
        int idle = 0;
        args >> triggerInput >> idle;
        if (idle)
            enableIdleProcessing(true);
    }
    void process(int numFrames) override { log(false, numFrames); }
    void processIdle(int numFrames) override { log(true, numFrames); }
    // Packs both arguments into one number: id 4 with how 2 is kept as 42. This stays readable
    // back only while how is below 10.
    void parameterChanged(int id, intptr_t how) override { changes.push_back(id * 10 + (int)how); }
    void stateLoaded() override { ++statesLoaded; }
    void asyncCallback(int64_t a, int32_t b, int64_t value) override
    {
        async.push_back({a, b, value});
    }

    std::vector<Call> calls;
    std::vector<int> changes;
    std::vector<std::vector<int64_t>> async;
    int statesLoaded = 0;

private:
    // Measures the segment position twice: once as the module's own segmentOffset and once as the
    // distance between the segment's pointer and the start of the record's whole block. The tests
    // compare both, so a segment with the right length but a wrong buffer pointer still fails. A
    // missing block is logged as -1, which no real distance from the block start would give.
    void log(bool idle, int n)
    {
        const float *block = module_input_buffer(owner, 2);
        const float *segment = inputBuffer(2);
        calls.push_back({idle, n, segmentOffset, block ? (int)(segment - block) : -1});
    }
};

// Keeps every default but process.
class PlainModule : public StandardModule
{
public:
    static constexpr const char *typeName = "t";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    // Reads nothing from the creation text, so the word after the buffer size is already the name.
    void setup(std::istream &) override { enableIdleProcessing(true); }
    void process(int numFrames) override { processed += numFrames; }
    int processed = 0;
};

// A parameter with three smoother slots, the middle one empty.
class TwoRampParameter : public DirectParameter
{
public:
    int getSmootherCount() const override { return 3; }
    // Slots 0 and 2 map to ramps[0] and ramps[1] through i / 2; slot 1 is the hole that callers
    // have to skip.
    t_smooth_var *getSmoother(int i) override { return i == 1 ? nullptr : &ramps[i / 2]; }
    t_smooth_var ramps[2]{};
};

// Wires a two-output source to both inputs of a SplitProbe. Output 1 carries the gate; output 2
// feeds the input whose pointer SplitProbe::log follows. The rig has to stay the first member,
// because the initialiser of source already uses it.
struct SplitRig
{
    ModuleRig rig;
    t_module *source = rig.probe("source", 0, 2);
    t_module *record;
    SplitProbe *probe;

    explicit SplitRig(const char *text)
    {
        record = rig.add(create_standard_module<SplitProbe>(text));
        probe = standard_module_adapter::object<SplitProbe>(record);
        module_connect(source, 1, record, 1);
        module_connect(source, 2, record, 2);
        // Comes after both connections; the tests write samples into the source's buffers only
        // from here on.
        rig.assign();
    }
    // Overwrites just the first samples.size() values of the gate and leaves the rest of the
    // buffer alone, so a test should process no more frames than it has written.
    void trigger(const std::vector<float> &samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            module_output(source, 1)[i] = samples[i];
    }
};

std::vector<int> lengths(const std::vector<Call> &calls)
{
    std::vector<int> out;
    for (const Call &c : calls)
        out.push_back(c.length);
    return out;
}
} // namespace

TEST(StandardModule, TriggerSplitsTheBlockAtBothCrossingsOfOneHalf)
{
    // Comparisons with NaN are false, which is why such a sample lands on the low side of the
    // threshold.
    const float nan = NAN;
    struct Case
    {
        const char *what;
        std::vector<float> gate;
        std::vector<int> lengths;
    };
    const Case cases[] = {
        {"stays low", {0.0f, 0.1f, 0.49f, 0.0f}, {4}},
        {"stays high", {1.0f, 0.5f, 0.9f}, {3}},
        {"gate 0 0 1 1 0", {0.0f, 0.0f, 1.0f, 1.0f, 0.0f}, {2, 2, 1}},
        {"0.5 after a lower sample rises", {0.4f, 0.5f, 0.5f}, {1, 2}},
        {"0.5 after a higher sample is no edge", {0.6f, 0.5f}, {2}},
        {"below 0.5 after 0.5 falls", {0.5f, 0.4f}, {1, 1}},
        {"a NaN counts as low", {0.0f, nan, 1.0f}, {2, 1}},
        {"a NaN between highs is a dip", {1.0f, nan, 1.0f}, {1, 1, 1}},
        {"empty block", {}, {0}},
    };
    for (const Case &c : cases)
    {
        SplitRig r("44100 1024 1 0 s");
        r.trigger(c.gate);
        // The frame count is the gate's length, so the empty gate asks for zero frames. The module
        // must still receive one call, with length 0.
        r.record->process(r.record, (int)c.gate.size());
        EXPECT_EQ(lengths(r.probe->calls), c.lengths) << c.what;
        // Running sum of the lengths so far. Lengths 2, 2, 1 require offsets 0, 2, 4, so a gap or
        // an overlap between segments shows up even when the lengths are right.
        int expected = 0;
        for (const Call &call : r.probe->calls)
        {
            EXPECT_FALSE(call.idle) << c.what;
            EXPECT_EQ(call.offset, expected) << c.what;
            EXPECT_EQ(call.bufferStep, expected) << c.what;
            expected += call.length;
        }
    }
}

TEST(StandardModule, NoTriggerOrAnUnusableOneProcessesTheWholeBlock)
{
    // The module has two inputs: 0 selects no trigger, while 7 and -1 name ports that do not
    // exist. All three must behave alike.
    for (const char *text : {"44100 1024 0 0 s", "44100 1024 7 0 s", "44100 1024 -1 0 s"})
    {
        SplitRig r(text);
        // With input 1 as the trigger this gate would be cut into four segments of one frame; a
        // single call of four shows that it was not looked at.
        r.trigger({0.0f, 1.0f, 0.0f, 1.0f});
        r.record->process(r.record, 4);
        EXPECT_EQ(lengths(r.probe->calls), std::vector<int>{4}) << text;
    }
}

TEST(StandardModule, MoreSegmentsThanTheTableHoldsAreAllProcessedInOrder)
{
    SplitRig r("44100 1024 1 0 s");
    std::vector<float> gate(512);
    for (size_t i = 0; i < gate.size(); ++i)
        gate[i] = (float)(i % 2); // a crossing at every sample: 512 segments
    r.trigger(gate);
    r.record->process(r.record, 512);
    // Stops the test here on a mismatch, since the loop below indexes 512 entries.
    ASSERT_EQ(r.probe->calls.size(), 512u);
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_EQ(r.probe->calls[(size_t)i].length, 1) << i;
        EXPECT_EQ(r.probe->calls[(size_t)i].offset, i) << i;
    }
}

TEST(StandardModule, IdleSlotRunsProcessIdleSplitOrNothingByDefault)
{
    SplitRig split("44100 1024 1 1 s");
    // The next step calls through this pointer, so a wrong or null slot has to end the test first.
    ASSERT_EQ(split.record->process_idle, standard_module_process_idle);
    split.trigger({0.0f, 1.0f, 1.0f});
    split.record->process_idle(split.record, 3);
    ASSERT_EQ(lengths(split.probe->calls), (std::vector<int>{1, 2}));
    EXPECT_TRUE(split.probe->calls[0].idle);
    EXPECT_TRUE(split.probe->calls[1].idle);
    EXPECT_EQ(split.probe->calls[1].offset, 1);

    // The idle entry of a module without idle processing goes to process.
    SplitRig awake("44100 1024 0 0 s");
    EXPECT_EQ(awake.record->process_idle, nullptr);
    // Called directly because the record's idle slot is null here and offers no way in.
    awake.probe->processSplit(5, false);
    ASSERT_EQ(awake.probe->calls.size(), 1u);
    EXPECT_FALSE(awake.probe->calls[0].idle);

    ModuleRig rig;
    t_module *plain = rig.add(create_standard_module<PlainModule>("44100 1024 p"));
    rig.assign();
    // PlainModule does not override processIdle, so the 64 frames go to the default, which leaves
    // the counter at 0.
    plain->process_idle(plain, 64);
    EXPECT_EQ(standard_module_adapter::object<PlainModule>(plain)->processed, 0);
    plain->process(plain, 64);
    EXPECT_EQ(standard_module_adapter::object<PlainModule>(plain)->processed, 64);
    // Idle processing can be switched off after creation too; the slot in the record is cleared at
    // once.
    standard_module_adapter::object<PlainModule>(plain)->enableIdleProcessing(false);
    EXPECT_EQ(plain->process_idle, nullptr);
}

TEST(StandardModule, CreatorReadsRateAndNameAndDefaultsAnswerNothing)
{
    ModuleRig rig;
    // The name is a single word: whatever follows it in the text does not become part of it.
    t_module *m = rig.add(create_standard_module<PlainModule>("48000 1024 plain extra"));
    PlainModule *x = standard_module_adapter::object<PlainModule>(m);
    EXPECT_EQ(x->getOwner(), m);
    EXPECT_EQ(x->getSampleRate(), 48000);
    EXPECT_STREQ(m->name, "plain");
    EXPECT_STREQ(m->type_name, "t");
    for (int kind : {0, 6, 7, 24})
    {
        EXPECT_EQ(m->accepts_message(m, kind), 0) << kind;
        EXPECT_EQ(m->handle_message(m, kind, nullptr), 0) << kind;
    }
    // 13 is the length of the text without its terminating zero.
    EXPECT_EQ(m->set_data(m, "synth_created", 13), 0);

    t_module *unnamed = rig.add(create_standard_module<PlainModule>("44100 1024"));
    EXPECT_STREQ(unnamed->name, "");

    PlainModule loose; // no record: every accessor answers nothing
    EXPECT_EQ(loose.getSampleRate(), 44100);
    EXPECT_EQ(loose.inputBuffer(1), nullptr);
    EXPECT_EQ(loose.midiInput(1), nullptr);
    EXPECT_EQ(loose.parameterById(1), nullptr);
    EXPECT_EQ(loose.moduleVersion(), 0);
    EXPECT_FALSE(loose.isInputConnected(1));
    auto p = number_parameter(1, "p");
    // These three calls have nothing to check afterwards; they pass by returning although there is
    // no record to act on.
    loose.addParameter(p.get(), 0);
    loose.setAllPortsEventPorts();
    loose.requestAsyncCallback(1, 2);
    EXPECT_EQ(loose.getSmootherCount(), 0);
}

TEST(StandardModule, AccessorsCheckPortNumbersAndReachTheRecord)
{
    SplitRig r("44100 1024 0 0 s");
    SplitProbe *x = r.probe;
    // Ports are numbered from 1. Ports 0 and 3 lie on either side of the two inputs, and port 2 is
    // one past the only output; each gives null instead of a neighbouring buffer.
    EXPECT_EQ(x->inputBuffer(0), nullptr);
    EXPECT_EQ(x->inputBuffer(3), nullptr);
    EXPECT_EQ(x->outputBuffer(2), nullptr);
    EXPECT_EQ(x->inputBuffer(1), module_input(r.record, 1));
    EXPECT_EQ(x->outputBuffer(1), module_output(r.record, 1));
    EXPECT_TRUE(x->isInputConnected(2));
    EXPECT_FALSE(x->isOutputConnected(1));
    EXPECT_EQ(x->midiInput(1), nullptr); // audio nets carry no events

    x->setInputEventPort(2);
    x->setOutputEventPort(5); // ignored
    // The record's arrays count from 0, so port 2 is inputs[1] and inputs[0] must stay untouched.
    EXPECT_EQ(r.record->inputs[0]->event, 0);
    EXPECT_EQ(r.record->inputs[1]->event, 1);
    x->setAllPortsEventPorts();
    EXPECT_EQ(r.record->inputs[0]->event, 1);
    EXPECT_EQ(r.record->outputs[0]->event, 1);

    x->setVersion(3);
    EXPECT_EQ(x->moduleVersion(), 3);
    EXPECT_EQ(x->loadedVersion(), 3);
}

TEST(StandardModule, ParametersRegisterWithTheRecordAndResetSnapsTheirSmoothers)
{
    SplitRig r("44100 1024 0 0 s");
    SplitProbe *x = r.probe;
    auto plain = number_parameter(4, "plain", 1.0f);
    TwoRampParameter ramps;
    // The id and name are filled in before registration, because addParameter already reports the
    // id to parameterChanged and the state reader later finds parameters by name.
    ramps.index = 5;
    ramps.name = "ramps";
    x->addParameter(plain.get(), 0);
    x->addParameter(&ramps, 0);
    EXPECT_EQ(x->changes, (std::vector<int>{40, 50})); // registration notifies with a null how
    EXPECT_EQ(x->getSmootherCount(), 2);               // the empty slot is skipped
    EXPECT_EQ(x->parameterById(5), &ramps);
    EXPECT_EQ(x->parameterById(6), nullptr);

    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = 4;
    message.value.f = 2.0f;
    r.record->set_parameter(r.record, &message);
    // 42 is id 4 with a how of 2, in contrast to the 40 logged at registration. The module can
    // thus tell a value message from the first notification.
    EXPECT_EQ(x->changes.back(), 42);

    for (t_smooth_var &ramp : ramps.ramps)
    {
        // One step out of a hundred leaves the ramp far from its target. Without this the checks
        // after reset would hold even if reset did nothing.
        ramp.rampLength = 100;
        ramp.rampTo(1.0f);
        ramp.step();
    }
    // Reset must jump to the target, not back to the start: current becomes 1 and no steps remain.
    r.record->reset(r.record);
    for (const t_smooth_var &ramp : ramps.ramps)
    {
        EXPECT_EQ(ramp.current, 1.0f);
        EXPECT_EQ(ramp.remaining, 0);
    }

    // The load slot runs the engine's reader, then stateLoaded.
    std::istringstream state("plain 7\n}\n");
    // The text starts inside the block, after its opening brace, and the closing brace ends the
    // reading.
    r.record->load_state(r.record, state);
    EXPECT_EQ(plain->getValue(), 7.0f);
    EXPECT_EQ(x->statesLoaded, 1);
}

TEST(StandardModule, ReportsReachTheListenerAndStringParametersAreNotNotified)
{
    SplitRig r("44100 1024 0 0 s");
    SplitProbe *x = r.probe;
    x->sendIntToListener(1, 5); // no listener yet: nothing happens
    RecordingWriter writer;
    // Set before the parameters are registered, so the count of four messages further down also
    // shows that registration by itself sends nothing to the listener.
    r.record->listener = &writer;
    r.record->index = 601;
    auto a = number_parameter(3, "a", 0.25f);
    BytesParameter text(4, "text");
    auto b = number_parameter(9, "b", -2.0f);
    x->addParameter(a.get(), 0);
    x->addParameter(&text, 0);
    x->addParameter(b.get(), 0);

    x->sendIntToListener(1, 5);
    x->sendFloatToListener(2, 0.5f);
    x->notifyParameter(&text);
    x->notifyAllParameters();
    // Two direct sends plus the two number parameters make four. The text parameter adds none,
    // whether it is notified alone or with the others.
    ASSERT_EQ(writer.messages.size(), 4u);
    const struct
    {
        int kind, id;
        float value;
    } expected[] = {{MESSAGE_MIDI_INT, 1, 5.0f},
                    {MESSAGE_MIDI_FLOAT, 2, 0.5f},
                    {MESSAGE_MIDI_FLOAT, 3, 0.25f},
                    {MESSAGE_MIDI_FLOAT, 9, -2.0f}};
    for (size_t i = 0; i < 4; ++i)
    {
        const t_message &m = writer.messages[i];
        EXPECT_EQ(m.kind, expected[i].kind) << i;
        EXPECT_EQ(m.id, expected[i].id) << i;
        EXPECT_EQ(m.module, 601) << i;
        // The kind decides which member of value was written, so the integer message has to be
        // read through i and the others through f.
        EXPECT_EQ(m.kind == MESSAGE_MIDI_INT ? (float)m.value.i : m.value.f, expected[i].value)
            << i;
    }
    // The writer was declared after the rig and is destroyed before it. Clearing the pointer keeps
    // the record from holding the address of a dead object while the rig is torn down.
    r.record->listener = nullptr;
}

TEST(StandardModule, AsyncCallbackOnlyForModulesOfAGraph)
{
    SplitRig r("44100 1024 0 0 s");
    RecordingWriter writer;
    r.record->listener = &writer;
    r.record->index = 612;
    r.probe->requestAsyncCallback(7, 8);
    EXPECT_TRUE(writer.messages.empty()); // not marked saved: not part of a graph

    module_set_saved(r.record, 1);
    r.probe->requestAsyncCallback(-3, 4);
    ASSERT_EQ(writer.messages.size(), 1u);
    const t_message &m = writer.messages[0];
    EXPECT_EQ(m.kind, MESSAGE_ASYNC);
    EXPECT_EQ(m.id, 0);
    EXPECT_EQ(m.module, 612);
    EXPECT_EQ(m.owns.module, r.record);
    // Plays the receiver's part by hand: the function comes in value.p and the module to call in
    // owns.module. The caller supplies only the result, 99; the -3 and 4 of the request come back
    // to the module beside it.
    auto callback = (t_async_callback)m.value.p;
    callback(m.owns.module, 99);
    EXPECT_EQ(r.probe->async, (std::vector<std::vector<int64_t>>{{-3, 4, 99}}));
    // As above, the local writer goes away before the record does.
    r.record->listener = nullptr;
}
