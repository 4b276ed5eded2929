// Test plug-in for the host tests: a sine per held note on two outputs, a gain and a detune
// parameter, a chunk holding both, and vendor-specific requests that report what it received.
#include "platform/text_scan.h"
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/plugin_entry.h"
#include "tests/testhost/fixture_protocol.h"

#include <cmath>
#include <string.h>

namespace
{
// A note that arrives while all sixteen voices sound is dropped; no voice is stolen.
constexpr int maxVoices = 16;
// The limit for one block, since processReplacing empties the queue.
constexpr int maxPending = 256;
// The limit for the plug-in's whole life, since the log is never emptied. Later events still play
// but are not recorded.
constexpr int maxReceived = 64;
constexpr uint32_t chunkMagic = 0x4b435846; // "FXCK" in memory order

struct Voice
{
    bool active = false;
    int note = 0;
    float amplitude = 0.0f;
    double phase = 0.0;
};

// These bytes are the saved state itself, 12 in all and in the machine's byte order. Changing the
// fields changes which chunks setChunk accepts and the size the host tests expect.
struct Chunk
{
    uint32_t magic;
    float gain;
    float detune;
};

// MIDI is queued by processEvents, turned into voices by processReplacing at the frame it is due,
// and logged on arrival, so that vendorSpecific can report what the host delivered and when.
class FixturePlugin : public AudioEffectX
{
public:
    explicit FixturePlugin(audioMasterCallback audioMaster);

    void open() override;
    void resume() override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterName(VstInt32 index, char *text) override;
    void getParameterLabel(VstInt32 index, char *label) override;
    void getParameterDisplay(VstInt32 index, char *text) override;
    void setProgramName(const char *name) override;
    void getProgramName(char *name) override;
    VstInt32 getChunk(void **data, bool isPreset) override;
    VstInt32 setChunk(void *data, VstInt32 byteSize, bool isPreset) override;
    VstInt32 processEvents(VstEvents *events) override;
    void processReplacing(float **inputs, float **outputs, VstInt32 sampleFrames) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties *properties) override;
    bool getEffectName(char *name) override;
    bool getVendorString(char *text) override;
    bool getProductString(char *text) override;
    VstInt32 getVendorVersion() override { return fixture::vendorVersion; }
    VstIntPtr canDo(const char *text) override;
    VstInt32 getNumMidiInputChannels() override { return 1; }
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void *ptr, float opt) override;

private:
    void handleMidi(const unsigned char *data);
    void readHostTime();

    // Normalized values from 0 to 1, indexed by the protocol's parameter numbers. The defaults
    // mean a gain of 0.5, about -6 dB, and no detune.
    float params[fixture::numParams] = {0.5f, 0.5f};
    char programName[64] = {};
    // A member and not a local, because getChunk hands out its address and the host reads it after
    // the call returns.
    Chunk chunk{};
    Voice voices[maxVoices];
    unsigned char pending[maxPending][3] = {};
    // Runs parallel to pending: entry n of both belongs to the same event.
    int pendingDelta[maxPending] = {};
    int pendingCount = 0;
    fixture::ReceivedEvent received[maxReceived] = {};
    int receivedCount = 0;
    // Frames of all finished blocks, the base that turns an event's delta into an absolute frame.
    int64_t framesRendered = 0;
    fixture::HostInfo hostInfo{};
};

FixturePlugin::FixturePlugin(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, 1, fixture::numParams)
{
    setNumInputs(0);
    setNumOutputs(2);
    setUniqueID(fixture::uniqueId);
    isSynth();
    programsAreChunks();
    strcpy(programName, fixture::programName);
    getHostProductString(hostInfo.hostProduct, sizeof hostInfo.hostProduct);
    getHostVendorString(hostInfo.hostVendor, sizeof hostInfo.hostVendor);
    hostInfo.hostVersion = getMasterVersion();
}

void FixturePlugin::open()
{
    hostInfo.canHostSendTime = static_cast<int32_t>(canHostDo("sendVstTimeInfo"));
}

void FixturePlugin::resume()
{
    // Notes held when processing stopped must not sound on after a restart. The event log and the
    // frame count carry on.
    AudioEffectX::resume();
    for (Voice &v : voices)
        v.active = false;
}

void FixturePlugin::setParameter(VstInt32 index, float value)
{
    // An unknown index is ignored, and getParameter answers 0 for it.
    if (index >= 0 && index < fixture::numParams)
        params[index] = value;
}

float FixturePlugin::getParameter(VstInt32 index)
{
    return index >= 0 && index < fixture::numParams ? params[index] : 0.0f;
}

// The texts below are written whole into the dispatcher's 256-byte buffer; cutting them to each
// request's size is the base's job, which the tests check.
void FixturePlugin::getParameterName(VstInt32 index, char *text)
{
    if (index == fixture::gainParam)
        strcpy(text, fixture::gainName);
    else if (index == fixture::detuneParam)
        strcpy(text, fixture::detuneName);
}

void FixturePlugin::getParameterLabel(VstInt32 index, char *label)
{
    if (index == fixture::gainParam)
        strcpy(label, "dB");
    else if (index == fixture::detuneParam)
        strcpy(label, fixture::detuneLabel);
}

// Gain: the value is the amplitude, shown in dB with one decimal ("-inf" at 0). Detune: from
// -100 to +100 cents, with a sign.
void FixturePlugin::getParameterDisplay(VstInt32 index, char *text)
{
    // A gain of 0.5 reads "-6.0" and 1 reads "0.0"; zero is handled apart because its logarithm is
    // not finite. A detune value of 0.5 reads "+0", 0.75 reads "+50" and 0 reads "-100".
    if (index == fixture::gainParam)
    {
        const float gain = params[fixture::gainParam];
        if (gain <= 0.0f)
            strcpy(text, "-inf");
        else
            text_printf(text, 200, "%.1f", 20.0 * std::log10(gain));
    }
    else if (index == fixture::detuneParam)
        text_printf(text, 200, "%+.0f", (params[fixture::detuneParam] - 0.5) * 200.0);
}

void FixturePlugin::setProgramName(const char *name)
{
    vst2::copyText(programName, name, sizeof programName);
}

void FixturePlugin::getProgramName(char *name)
{
    strcpy(name, programName);
}

VstInt32 FixturePlugin::getChunk(void **data, bool)
{
    // Filled anew from the parameters at each call, so a pointer from an earlier call shows the
    // newer values. With a single program, the preset flag makes no difference.
    chunk.magic = chunkMagic;
    chunk.gain = params[fixture::gainParam];
    chunk.detune = params[fixture::detuneParam];
    *data = &chunk;
    return sizeof chunk;
}

VstInt32 FixturePlugin::setChunk(void *data, VstInt32 byteSize, bool)
{
    // Everything is checked on a local copy before a parameter changes, so a refused chunk answers
    // 0 and leaves the sound as it was. Copying also asks nothing of the alignment of the host's
    // data.
    Chunk in;
    if (byteSize != static_cast<VstInt32>(sizeof in))
        return 0;
    memcpy(&in, data, sizeof in);
    // Written as "not within range" so that NaN is refused too: every comparison with it is false,
    // whereas testing for below 0 or above 1 would let it pass.
    if (in.magic != chunkMagic || !(in.gain >= 0.0f && in.gain <= 1.0f) ||
        !(in.detune >= 0.0f && in.detune <= 1.0f))
        return 0;
    params[fixture::gainParam] = in.gain;
    params[fixture::detuneParam] = in.detune;
    return byteSize;
}

VstInt32 FixturePlugin::processEvents(VstEvents *events)
{
    if (events == nullptr)
        return 1;
    // Once the queue is full, the rest of the host's list is dropped.
    for (int i = 0; i < events->numEvents && pendingCount < maxPending; ++i)
    {
        const VstEvent *e = events->events[i];
        if (e == nullptr || e->type != kVstMidiType)
            continue;
        const auto *midi = reinterpret_cast<const VstMidiEvent *>(e);
        // The bytes are copied, so the queue does not depend on the host's list after this call.
        memcpy(pending[pendingCount], midi->midiData, 3);
        pendingDelta[pendingCount] = midi->deltaFrames;
        ++pendingCount;
        // With two blocks of 512 frames rendered, an event at delta 10 is logged at frame 1034.
        if (receivedCount < maxReceived)
            received[receivedCount++] = {framesRendered + midi->deltaFrames, midi->deltaFrames,
                                         midi->midiData[0], midi->midiData[1], midi->midiData[2]};
    }
    return 1;
}

void FixturePlugin::handleMidi(const unsigned char *data)
{
    // The channel bits are masked off, so all sixteen channels play alike.
    const int kind = data[0] & 0xf0;
    const bool noteOn = kind == 0x90 && data[2] > 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && data[2] == 0);
    // A note-on frees the voice already playing that note too, so a repeated note restarts instead
    // of sounding twice. Controllers and other messages match neither flag and change nothing.
    for (Voice &v : voices)
        if (v.active && v.note == data[1] && (noteOn || noteOff))
            v.active = false;
    if (!noteOn)
        return;
    for (Voice &v : voices)
        if (!v.active)
        {
            // Velocity 127 gives an amplitude of 0.25 and velocity 100 about 0.197, before the
            // gain.
            v = Voice{true, data[1], 0.25f * data[2] / 127.0f, 0.0};
            return;
        }
}

void FixturePlugin::readHostTime()
{
    hostInfo.processLevel = getCurrentProcessLevel();
    // A host may answer with no time info; the fields then become 0 and keep nothing from an
    // earlier block.
    const VstTimeInfo *time = getTimeInfo(kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying);
    hostInfo.tempo = time != nullptr ? time->tempo : 0.0;
    hostInfo.ppqPosition = time != nullptr ? time->ppqPos : 0.0;
    hostInfo.samplePosition = time != nullptr ? time->samplePos : 0.0;
    hostInfo.timeFlags = time != nullptr ? time->flags : 0;
}

void FixturePlugin::processReplacing(float **, float **outputs, VstInt32 sampleFrames)
{
    // Asked from inside the block, so the recorded process level and time are those the host
    // reports while rendering. The parameters below are also read once, so a change is heard from
    // the next block on.
    readHostTime();
    const double cents = (params[fixture::detuneParam] - 0.5) * 200.0;
    const float gain = params[fixture::gainParam];
    int next = 0;
    for (VstInt32 i = 0; i < sampleFrames; ++i)
    {
        // Events take effect before the sample of their frame is computed. The queue is taken in
        // arrival order, so an event behind one with a larger delta waits for it.
        while (next < pendingCount && pendingDelta[next] <= i)
            handleMidi(pending[next++]);
        float sum = 0.0f;
        for (Voice &v : voices)
        {
            if (!v.active)
                continue;
            // Note 69 without detune is 440 Hz and note 81 is 880 Hz; 100 cents equal one
            // semitone.
            const double hz = 440.0 * std::pow(2.0, (v.note - 69 + cents / 100.0) / 12.0);
            // The phase steps before the sample, so a note's first sample is not 0.
            v.phase += 2.0 * M_PI * hz / getSampleRate();
            sum += v.amplitude * static_cast<float>(std::sin(v.phase));
        }
        // Without output buffers nothing is written, but the voices and the frame count still
        // advance.
        if (outputs != nullptr && outputs[0] != nullptr && outputs[1] != nullptr)
            outputs[0][i] = outputs[1][i] = gain * sum;
    }
    // Events due at or past the block's end are applied now instead of being lost with the queue;
    // a note started here sounds from the next block.
    while (next < pendingCount)
        handleMidi(pending[next++]);
    pendingCount = 0;
    framesRendered += sampleFrames;
}

bool FixturePlugin::getOutputProperties(VstInt32 index, VstPinProperties *properties)
{
    if (index < 0 || index >= getNumOutputs())
        return false;
    text_printf(properties->label, sizeof properties->label, "Fixture Out %d", index + 1);
    text_printf(properties->shortLabel, sizeof properties->shortLabel, "Out%d", index + 1);
    properties->flags = vst2::pinIsActive | vst2::pinIsStereo;
    return true;
}

bool FixturePlugin::getEffectName(char *name)
{
    strcpy(name, fixture::effectName);
    return true;
}

bool FixturePlugin::getVendorString(char *text)
{
    strcpy(text, fixture::vendor);
    return true;
}

bool FixturePlugin::getProductString(char *text)
{
    strcpy(text, fixture::product);
    return true;
}

VstIntPtr FixturePlugin::canDo(const char *text)
{
    return strcmp(text, "receiveVstMidiEvent") == 0 || strcmp(text, "receiveVstEvents") == 0 ? 1
                                                                                             : 0;
}

VstIntPtr FixturePlugin::vendorSpecific(VstInt32 index, VstIntPtr value, void *ptr, float opt)
{
    switch (index)
    {
        case fixture::requestEvents:
        {
            // Copies at most the number of entries the caller has room for but answers the full
            // count: with five logged and room for two, two are copied and 5 is returned. A null
            // pointer just asks for the count.
            const int count = receivedCount < value ? receivedCount : static_cast<int>(value);
            if (ptr != nullptr && count > 0)
                memcpy(ptr, received, count * sizeof received[0]);
            return receivedCount;
        }
        case fixture::requestHostInfo:
            if (ptr == nullptr)
                return 0;
            memcpy(ptr, &hostInfo, sizeof hostInfo);
            return 1;
        case fixture::requestEdit:
        {
            // The request has few arguments, so the parameter index travels in the float and its
            // value in thousandths: 250 sets 0.25.
            const auto parameter = static_cast<VstInt32>(opt);
            beginEdit(parameter);
            setParameterAutomated(parameter, static_cast<float>(value) / 1000.0f);
            endEdit(parameter);
            updateDisplay();
            return 1;
        }
        case fixture::requestHostVendorCall:
            return hostVendorSpecific(index, value, ptr, 0.0f);
        default:
            return 0;
    }
}

AudioEffect *createFixture(audioMasterCallback audioMaster)
{
    return new FixturePlugin(audioMaster);
}
} // namespace

// Both exported entry points build the same plug-in, so a host finds it under either name.
AEffect *VSTPluginMain(audioMasterCallback audioMaster)
{
    return vst2::pluginMain(audioMaster, createFixture);
}

AEffect *vst2_main_entry(audioMasterCallback audioMaster)
{
    return vst2::pluginMain(audioMaster, createFixture);
}
