// The host's side of VST 3 processing and state: event lists, parameter changes, a byte stream
// that can be made to fail, and a stereo block rendered through an audio processor.
#pragma once

#include "tests/support/NoAllocGuard.h"
#include "tests/wrappers/Vst3Host.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <string.h>
#include <utility>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Stands in for the host when a processor under test is called. A test fills an EventList and a
// ParameterChanges, points a Block at them, and processBlock copies those pointers into a
// ProcessData, calls the processor once and returns the two channels it rendered. Nothing is
// copied or owned on the way, so the lists and the context must outlive the call. ByteStream does
// the same job for saving and restoring state: one growing vector with one cursor shared by read,
// write, seek and tell.
class EventList : public StackObject<Steinberg::Vst::IEventList>
{
public:
    EventList() = default;
    explicit EventList(std::vector<Steinberg::Vst::Event> newEvents) : events(std::move(newEvents))
    {
    }
    Steinberg::int32 PLUGIN_API getEventCount() override
    {
        return static_cast<Steinberg::int32>(events.size());
    }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index,
                                           Steinberg::Vst::Event &e) override
    {
        // The vector's own indexing is unchecked, and a negative index cast to size_t would become
        // a huge one, so both ends are tested first. On refusal e is left as it was.
        if (index < 0 || index >= getEventCount())
            return Steinberg::kResultFalse;
        e = events[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event &e) override
    {
        events.push_back(e);
        return Steinberg::kResultOk;
    }

    std::vector<Steinberg::Vst::Event> events;
};

// Values are stored without clamping, so a test can pass channel 40 or pitch 300 and see what the
// processor makes of them.
inline Steinberg::Vst::Event noteOn(Steinberg::int32 offset, Steinberg::int16 channel,
                                    Steinberg::int16 pitch, float velocity,
                                    Steinberg::int32 length = 0)
{
    // Zeroes the whole event, so the fields not set below, such as flags, read 0.
    Steinberg::Vst::Event e = {};
    e.type = Steinberg::Vst::Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.length = length;
    return e;
}

inline Steinberg::Vst::Event noteOff(Steinberg::int32 offset, Steinberg::int16 channel,
                                     Steinberg::int16 pitch)
{
    Steinberg::Vst::Event e = {};
    e.type = Steinberg::Vst::Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    // Fixed and not zero, so that a test can tell a release velocity that is dropped from one that
    // is passed on.
    e.noteOff.velocity = 0.7f;
    return e;
}

// One parameter's points, held in the order given: nothing here sorts them by offset or limits the
// values to 0..1.
class ParamQueue : public StackObject<Steinberg::Vst::IParamValueQueue>
{
public:
    ParamQueue(Steinberg::Vst::ParamID newId,
               std::vector<std::pair<Steinberg::int32, double>> newPoints)
        : id(newId),
          points(std::move(newPoints))
    {
    }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override
    {
        return static_cast<Steinberg::int32>(points.size());
    }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32 &offset,
                                           Steinberg::Vst::ParamValue &value) override
    {
        // With no points every index is refused, and offset and value keep what the caller had in
        // them.
        if (index < 0 || index >= getPointCount())
            return Steinberg::kResultFalse;
        offset = points[static_cast<size_t>(index)].first;
        value = points[static_cast<size_t>(index)].second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue,
                                           Steinberg::int32 &) override
    {
        // The points are input for the processor, which may read but not extend them.
        return Steinberg::kResultFalse;
    }

    Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, double>> points;
};

class ParameterChanges : public StackObject<Steinberg::Vst::IParameterChanges>
{
public:
    void add(Steinberg::Vst::ParamID id, std::vector<std::pair<Steinberg::int32, double>> points)
    {
        // An id added twice gets two queues; they are not merged. Adding may also move the queues
        // in memory, so pointers from getParameterData hold only until the next add.
        queues.emplace_back(id, std::move(points));
    }
    Steinberg::int32 PLUGIN_API getParameterCount() override
    {
        return static_cast<Steinberg::int32>(queues.size());
    }
    Steinberg::Vst::IParamValueQueue *PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        // The caller gets a pointer into the vector, not a copy; the queue still belongs to this
        // object.
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)]
                                                         : nullptr;
    }
    Steinberg::Vst::IParamValueQueue *PLUGIN_API addParameterData(const Steinberg::Vst::ParamID &,
                                                                  Steinberg::int32 &) override
    {
        // Null tells a processor that it cannot add a queue of its own to the input.
        return nullptr;
    }

    std::vector<ParamQueue> queues;
};

// A stream over bytes; writes beyond writeLimit bytes in all are cut short.
class ByteStream : public StackObject<Steinberg::IBStream>
{
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<unsigned char> newBytes) : bytes(std::move(newBytes)) {}

    Steinberg::tresult PLUGIN_API read(void *buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32 *numBytesRead) override
    {
        // Cannot wrap below zero: seek keeps the cursor within the bytes and write leaves it
        // exactly at their end.
        const size_t left = bytes.size() - cursor;
        // A read past the end is shortened, not failed. With 10 bytes, the cursor at 8 and 4 asked
        // for, n is 2; at the end it is 0. The result is kResultOk in each case, so only
        // numBytesRead shows a short read.
        const size_t n = numBytes < 0 ? 0 : std::min(left, static_cast<size_t>(numBytes));
        memcpy(buffer, bytes.data() + cursor, n);
        cursor += n;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<Steinberg::int32>(n);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write(void *buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32 *numBytesWritten) override
    {
        size_t n = numBytes < 0 ? 0 : static_cast<size_t>(numBytes);
        // The limit counts the bytes already held, also those given to the constructor. With a
        // limit of 5 and 4 bytes held, a write of 4 stores 1. The comparison comes first because
        // the unsigned subtraction would wrap once the stream holds more than the limit.
        n = std::min(n, writeLimit > bytes.size() ? writeLimit - bytes.size() : 0);
        const auto *from = static_cast<const unsigned char *>(buffer);
        // Bytes go to the end wherever the cursor stands, and the cursor then follows them there.
        // Reading back what was written therefore needs a seek first.
        bytes.insert(bytes.end(), from, from + n);
        cursor = bytes.size();
        if (numBytesWritten != nullptr)
            *numBytesWritten = static_cast<Steinberg::int32>(n);
        // A write that was cut short still answers kResultOk; the caller has to compare
        // numBytesWritten with what it asked for.
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64 *result) override
    {
        // Any mode other than set and current counts from the end.
        const Steinberg::int64 base = mode == kIBSeekSet ? 0
                                      : mode == kIBSeekCur
                                          ? static_cast<Steinberg::int64>(cursor)
                                          : static_cast<Steinberg::int64>(bytes.size());
        // The position just past the last byte is allowed. A refused seek moves nothing and leaves
        // result unwritten.
        if (base + pos < 0 || base + pos > static_cast<Steinberg::int64>(bytes.size()))
            return Steinberg::kResultFalse;
        cursor = static_cast<size_t>(base + pos);
        if (result != nullptr)
            *result = static_cast<Steinberg::int64>(cursor);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64 *pos) override
    {
        *pos = static_cast<Steinberg::int64>(cursor);
        return Steinberg::kResultOk;
    }

    std::vector<unsigned char> bytes;
    size_t cursor = 0;
    // The default never cuts a write short.
    size_t writeLimit = SIZE_MAX;
};
#pragma GCC diagnostic pop

// One processing call over a stereo block (and a stereo input of the given level for an
// effect); the rendered channels come back.
struct Block
{
    // Tests fill this by position, as in {16, &events, &changes}, so the order of the fields
    // matters.
    int samples = 0;
    Steinberg::Vst::IEventList *events = nullptr;
    Steinberg::Vst::IParameterChanges *changes = nullptr;
    Steinberg::Vst::ProcessContext *context = nullptr;
    float inputLevel = 0.0f;
    // The input level reaches the processor only when this is set; otherwise the call has no input
    // bus.
    bool withInput = false;
    long *allocations = nullptr; // when given, the heap allocations of the call itself
};

inline std::vector<std::vector<float>> processBlock(Steinberg::Vst::IAudioProcessor &processor,
                                                    const Block &block,
                                                    Steinberg::tresult *result = nullptr)
{
    // At least one sample is allocated, so that a call with 0 samples still passes valid buffers
    // and returns channels that can be indexed. The processor is told the real number below.
    const size_t n = static_cast<size_t>(block.samples > 0 ? block.samples : 1);
    // A sample the processor does not write comes back as -9.
    std::vector<std::vector<float>> out(2, std::vector<float>(n, -9.0f));
    std::vector<std::vector<float>> in(2, std::vector<float>(n, block.inputLevel));
    float *outPointers[2] = {out[0].data(), out[1].data()};
    float *inPointers[2] = {in[0].data(), in[1].data()};
    Steinberg::Vst::AudioBusBuffers outputs = {};
    outputs.numChannels = 2;
    outputs.channelBuffers32 = outPointers;
    Steinberg::Vst::AudioBusBuffers inputs = {};
    inputs.numChannels = 2;
    inputs.channelBuffers32 = inPointers;
    // Its constructor sets 32-bit samples, no buses and null pointers, so only what differs is
    // filled in. There is no output event list and no output parameter changes.
    Steinberg::Vst::ProcessData data;
    data.numSamples = block.samples;
    data.numOutputs = 1;
    data.outputs = &outputs;
    if (block.withInput)
    {
        data.numInputs = 1;
        data.inputs = &inputs;
    }
    data.inputEvents = block.events;
    data.inputParameterChanges = block.changes;
    data.processContext = block.context;
    Steinberg::tresult answer = Steinberg::kResultFalse;
    if (block.allocations != nullptr)
    {
        // The buffers above are allocated before the guard starts, and the count is read while it
        // is still alive, so it covers the process call alone.
        NoAllocGuard guard;
        answer = processor.process(data);
        *block.allocations = guard.count();
    }
    else
        answer = processor.process(data);
    if (result != nullptr)
        *result = answer;
    return out;
}
