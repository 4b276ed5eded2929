// Toy StandardModule subclasses for the adapter tests. Every toy writes what the adapter's
// callbacks reach into one shared log and counts its constructions and destructions.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"

#include <istream>
#include <stdarg.h>
#include <stddef.h>
#include <stdexcept>
#include <string>
#include <vector>

// The data sits in statics inside member functions defined in the class, which are inline. Several
// test files can therefore include this header and still share one log, with no separate
// definition.
struct ToyLog
{
    // Returned by reference so that a test can clear the events alone and keep the two counters
    // running.
    static std::vector<std::string> &events()
    {
        static std::vector<std::string> log;
        return log;
    }
    static int &constructed()
    {
        static int count = 0;
        return count;
    }
    static int &destroyed()
    {
        static int count = 0;
        return count;
    }
    static void note(const std::string &what) { events().push_back(what); }
    static void clear()
    {
        events().clear();
        constructed() = 0;
        destroyed() = 0;
    }
};

// Keeps every default but setup-free processing: out = 2 * in.
class PlainToy : public StandardModule
{
public:
    static constexpr const char *typeName = "plain_toy";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    PlainToy() { ++ToyLog::constructed(); }
    ~PlainToy() override
    {
        ++ToyLog::destroyed();
        ToyLog::note("destructor");
    }
    void process(int numFrames) override
    {
        ToyLog::note("process " + std::to_string(numFrames));
        // Ports count from 1: buffer 1 is the first input, which the adapter test places in entry
        // 0 of signals.
        const float *in = inputBuffer(1);
        float *out = outputBuffer(1);
        for (int i = 0; i < numFrames; ++i)
            out[i] = 2.0f * in[i];
    }
    int rate() const { return sampleRate; }
    float zeroTable[64]; // no constructor clears it: the zero-filled block does
};

// Reads an offset and a scale, registers two parameters and overrides every hook it can.
class ArgsToy : public StandardModule
{
public:
    static constexpr const char *typeName = "args_toy";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 3;

    ArgsToy() { ++ToyLog::constructed(); }
    ~ArgsToy() override
    {
        ++ToyLog::destroyed();
        ToyLog::note("destructor");
    }
    // The reads are not checked here. A token that is no number leaves the stream failed, and the
    // creator then refuses the module: with "0.5 s1" the offset becomes 0.5 and the scale fails on
    // s1. Index, name and range are filled in before addParameter because that call already
    // reports back through parameterChanged.
    void setup(std::istream &args) override
    {
        args >> offset >> scale;
        gain.index = 1;
        gain.name = "gain";
        gain.minimum = 0.0f;
        gain.maximum = 1.0f;
        addParameter(&gain, 0);
        level.index = 2;
        level.name = "level";
        level.minimum = 0.0f;
        level.maximum = 1.0f;
        // Gives changes of level a length to ramp over, which the reset test depends on.
        level.ramp.rampLength = 100;
        addParameter(&level, 0);
        // Asking for idle processing is what makes the module's process_idle slot non-null.
        enableIdleProcessing(true);
    }
    void release() override { ToyLog::note("release"); }
    void process(int) override {}
    // The how value tells the causes apart in the log: 0 for registration in setup and 1 for a
    // state load, so "changed 2/1" is level being loaded.
    void parameterChanged(int id, intptr_t how) override
    {
        ToyLog::note("changed " + std::to_string(id) + "/" + std::to_string((long)how));
    }
    void stateLoaded() override { ToyLog::note("stateLoaded"); }
    int acceptsMessage(int kind) override { return kind == 19 ? 1 : 0; }
    // The kind is tested before any argument is taken, since other kinds are sent with different
    // arguments. va_arg must then name the types in the order they were passed: a pointer, then a
    // size_t.
    int handleMessage(int kind, va_list &args) override
    {
        if (kind != 19)
            return 0;
        const char *bytes = va_arg(args, const char *);
        const size_t length = va_arg(args, size_t);
        // Copies by length, so null bytes inside the data are kept.
        received.assign(bytes, length);
        return 2; // any true answer becomes 1
    }
    // Treats the data as null-terminated text and logs the length as it was given, without using
    // it to limit the read.
    int setData(const void *data, intptr_t length) override
    {
        ToyLog::note(std::string("data ") + (const char *)data + " " +
                     std::to_string((long)length));
        return 7;
    }

    // Both start at -1, so a number that setup never stored can't pass for one from the creation
    // text.
    float offset = -1.0f;
    float scale = -1.0f;
    DirectParameter gain;
    DirectSmoothParameter level;
    std::string received;
};

// Reads its port counts: N after the block size gives 2N inputs and 2 outputs.
class PortsToy : public StandardModule
{
public:
    static constexpr const char *typeName = "ports_toy";

    // With no constant port counts in the class, the numbers come from here. A failed read leaves
    // n at 0 and the stream failed. The doubling is unsigned and wraps: 4294967295 becomes
    // 4294967294, still far too many ports, so the creator refuses it.
    void readPortCounts(std::istream &args, unsigned &inputs, unsigned &outputs) override
    {
        unsigned n = 0;
        args >> n;
        inputs = 2 * n;
        outputs = 2;
    }
    // Gets the stream at the same place as readPortCounts did, so it has to read the count again
    // to move past it to the name.
    void setup(std::istream &args) override { args >> channels; }
    void process(int) override {}

    unsigned channels = 0;
};

// Its handleMessage comes from a base other than StandardModule.
class HandlerBase : public StandardModule
{
public:
    int acceptsMessage(int kind) override { return kind == 5 ? 1 : 0; }
    int handleMessage(int kind, va_list &args) override
    {
        // Kind 5 carries one int. For any other kind no argument is read and taken becomes -1,
        // which differs from its initial 0.
        taken = kind == 5 ? va_arg(args, int) : -1;
        return kind == 5 ? 1 : 0;
    }
    int taken = 0;
};

// Adds no handler of its own, so the message slots must find the overrides of HandlerBase through
// virtual calls.
class InheritingToy : public HandlerBase
{
public:
    static constexpr const char *typeName = "inheriting_toy";
    static constexpr int inputCount = 0;
    static constexpr int outputCount = 1;
    void process(int) override {}
};

// setup registers a parameter and then throws.
class ThrowingToy : public StandardModule
{
public:
    static constexpr const char *typeName = "throwing_toy";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    ThrowingToy() { ++ToyLog::constructed(); }
    ~ThrowingToy() override { ++ToyLog::destroyed(); }
    // The parameter is registered before the throw, so the unwinding has a filled parameter list
    // to free as well as the object.
    void setup(std::istream &) override
    {
        held.index = 1;
        held.name = "held";
        addParameter(&held, 0);
        throw std::runtime_error("setup failed");
    }
    void release() override { ToyLog::note("release"); }
    void process(int) override {}

    DirectParameter held;
    std::vector<float> buffer = std::vector<float>(256); // heap storage the destructor returns
};

// setup cannot build what the module needs and says why.
class RefusingToy : public StandardModule
{
public:
    static constexpr const char *typeName = "refusing_toy";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    RefusingToy() { ++ToyLog::constructed(); }
    ~RefusingToy() override { ++ToyLog::destroyed(); }
    // Gives the reason and returns normally; the creator acts on the refusal once setup is over.
    void setup(std::istream &) override { refuseSetup("its inner part is missing"); }
    void release() override { ToyLog::note("release"); }
    void process(int) override {}
};

class ThrowingConstructorToy : public StandardModule
{
public:
    static constexpr const char *typeName = "throwing_constructor_toy";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    // C++ runs no destructor for an object whose constructor threw, so this class has no counters
    // that could balance.
    ThrowingConstructorToy() { throw std::runtime_error("no room"); }
    void process(int) override {}
};

// Another polymorphic base comes first, so the StandardModule part does not follow the record.
struct PolymorphicFirst
{
    virtual ~PolymorphicFirst() = default;
    int tag = 1;
};

// PolymorphicFirst brings its own virtual table pointer and tag, which puts the StandardModule
// part at a non-zero offset in the object. The creator refuses such a class with "not the first
// base".
class OtherBaseFirstToy : public PolymorphicFirst, public StandardModule
{
public:
    static constexpr const char *typeName = "other_base_first_toy";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    void process(int) override {}
};
