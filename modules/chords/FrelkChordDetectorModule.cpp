#include "modules/chords/FrelkChordDetectorModule.h"

#include "modular/MidiEventList.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/FrelkMidiToCvModule.h"
#include "modules/chords/midi_stamp_order.h"
#include "platform/debug_trace.h"

#include <stdio.h>
#include <string.h>
#include <string>

namespace
{
constexpr int kLowestChordNote = 40;
constexpr int32_t kNoEmission = -200000;
constexpr size_t kChordNameLength = 123;
constexpr const char *kPitchNames[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                         "Gb", "G",  "Ab", "A",  "Bb", "B"};

// Registration: display values are outputs, never loaded, saved or set by message.
constexpr int kDisplayFlags = 1 | 4 | 0x10;

bool isTrigger(const t_midi_event &e)
{
    return e.status == 0xB6 && ((e.data1 >= 16 && e.data1 <= 49) || e.data1 == 54);
}

// The voicing and bass information come before the trigger controllers of their time.
bool isVoicingEvent(const t_midi_event &e)
{
    return (e.status >= 0x80 && e.status <= 0x9F) || ((e.status & 0xF0) == 0xB0 && e.data1 > 50);
}

bool isOtherEvent(const t_midi_event &e)
{
    return !isVoicingEvent(e);
}

int pitchClass(int note)
{
    return ((note % 12) + 12) % 12;
}
} // namespace

FrelkChordDetectorModule::FrelkChordDetectorModule()
{
    buildMovableChordLibrary(movableLibrary);
    buildOpenChordLibrary(openLibrary);
    buildDropChordLibrary(dropLibrary);
    fallbackShape.rootString = 6;
}

void FrelkChordDetectorModule::setGeneration()
{
    generationNumber = 1;
}

void FrelkChordDetectorModule::diagnostic(const char *line)
{
    const size_t length = strlen(line);
    const int shown = (int)(length > 0 && line[length - 1] == '\n' ? length - 1 : length);
    QEL_TRACE("%.*s", shown, line);
}

void FrelkChordDetectorModule::setup(std::istream &)
{
    setGeneration();
    newNotePending = sustain = false;
    memset(held, 0, sizeof held);
    memset(assigned, 0, sizeof assigned);
    heldCount = chordNoteCount = 0;
    window = 0;
    lastEmissionUnchanged = false;
    legatoActive = false;
    legatoOldNote = legatoVelocity = 0;
    bassString = bassNote = altBassString = altBassNote = 0;
    triggerPending = false;
    strokeVelocity = 0;
    pluckOverride = false;
    pluckOverrideString = 0;
    legatoStroke = false;
    legatoStrokeVelocity = 0;
    strokeDone = matched = rockOpenGOn = false;
    fallbackActive = true;
    pendingController = 16;
    stringNotes.fill(-1);
    lastEmissionTime = kNoEmission;

    static const char *const kDisplayNames[kGuitarStringCount] = {
        "DisplayString0", "DisplayString1", "DisplayString2",
        "DisplayString3", "DisplayString4", "DisplayString5"};
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        displayString[s].init(displayStringId + s, 0.0f, 6.0f, 5.0f, kDisplayNames[s], 0);
        addParameter(&displayString[s], kDisplayFlags);
    }
    detectionTime.init(detectionTimeId, 0.001f, 0.05f, 0.025f, "chord_detection_time", 14);
    addParameter(&detectionTime, 0);
    // The second generation numbers its performance parameters from 100.
    chordMode.init(secondGeneration ? 101 : chordModeId, 0, "chord_mode", "Movable-Root",
                   "Movable-Lowest", "Open-Root", "Open-Lowest", "Drop-Lowest", "Powerchord");
    addParameter(&chordMode, 0);
    autoHammerOn.init(autoHammerOnId, 0.0f, 1.0f, 1.0f, "auto_hammer_on", 9);
    addParameter(&autoHammerOn, 0);
    autoStrokeParam.init(secondGeneration ? 103 : autoStrokeId, 0.0f, 1.0f, 0.0f, "auto_frelk", 9);
    addParameter(&autoStrokeParam, 0);
    rootPosition.init(secondGeneration ? 102 : rootPositionId, 0, "root_position", "1st Fret",
                      "2nd Fret", "3rd Fret", "4th Fret", "5th Fret", "6th Fret", "7th Fret",
                      "8th Fret");
    addParameter(&rootPosition, 0);
    declarePlayingMode();
    displayLowestFret.init(displayLowestFretId, 0.0f, 25.0f, 25.0f, "DisplayLowestFret", 0);
    addParameter(&displayLowestFret, kDisplayFlags);
    chordName.init(chordNameId, 128, "", nullptr);
    addParameter(&chordName, kDisplayFlags);
    omitInfo.init(omitInfoId, 0, "chord_omit_info", "", "Omit 3", "Omit 3 & 5", "Omit 5");
    addParameter(&omitInfo, kDisplayFlags);
    matchingInfo.init(matchingInfoId, 0, "chord_matching_info", "Match", "No Match");
    addParameter(&matchingInfo, kDisplayFlags);
    const Mode m = currentMode();
    movableDisplay.init(movableDisplayId, 0.0f, 1.0f, m.open ? 0.0f : 1.0f, nullptr, 0);
    addParameter(&movableDisplay, kDisplayFlags);
    intervalWord.init(intervalWordId, 0.0f, 100000000.0f, 0.0f, "chord_int_info", 0);
    addParameter(&intervalWord, kDisplayFlags);
    rockOpenG.init(rockOpenGId, "use_rock_open_g", 0.0f, 0.0f, 1.0f);
    addParameter(&rockOpenG, 1 | 4);
    setAllPortsEventPorts();
}

void FrelkChordDetectorModule::parameterChanged(int id, intptr_t how)
{
    if (id == chordMode.getIndex() && how != 0)
    {
        const int mode = chordMode.getMidiValue();
        const int wanted = mode == openRoot || mode == openLowest ? 0 : 1;
        if (movableDisplay.getMidiValue() == 1 - wanted)
        {
            setInt(movableDisplay, wanted);
            notifyParameter(&movableDisplay);
        }
    }
    else if (id == rockOpenGId)
        rockOpenGOn = rockOpenG.value > 0.5f;
}

// Answers whether the record is a MIDI-to-control module of this graph; a record of another
// graph, or one that is gone, is never read.
int FrelkChordDetectorModule::handleMessage(int kind, va_list &args)
{
    if (kind != SETUP_POINTER)
        return 0;
    const t_module *m = static_cast<const t_module *>(setup_read_pointer(args));
    if (m == nullptr || owner == nullptr || !module_graph_holds(owner, m))
        return 0;
    return m->type_name != nullptr && strcmp(m->type_name, FrelkMidiToCvModule::typeName) == 0 &&
                   m->process == standard_module_process<FrelkMidiToCvModule>
               ? 1
               : 0;
}

void FrelkChordDetectorModule::setInt(Parameter_T<LinearDriver, ParameterIntValue> &p, int value)
{
    p.updateMidiValue(value - (int)p.getLowerBound());
}

uint32_t FrelkChordDetectorModule::detectionSamples() const
{
    const int n = (int)(detectionTime.getValue() * (float)sampleRate);
    return n > 0 ? (uint32_t)n : 1u;
}

uint32_t FrelkChordDetectorModule::passDelay() const
{
    return windowInUse() ? detectionSamples() : 1u;
}

void FrelkChordDetectorModule::startWindow()
{
    window = passDelay();
    triggerPending = false;
    pendingController = 16;
}

// The window runs down by the samples from `from` on; when it ends within them it expires there.
void FrelkChordDetectorModule::countDown(uint32_t elapsed, uint32_t from)
{
    if (window == 0)
        return;
    if (elapsed < window)
    {
        window -= elapsed;
        return;
    }
    const int32_t t = (int32_t)(from + window);
    window = 0;
    expire(t);
}

void FrelkChordDetectorModule::expire(int32_t t)
{
    if (newNotePending || heldCount == 0)
    {
        evaluateChord(t);
        newNotePending = false;
    }
    else if (triggerPending)
    {
        sendController(t, pendingController, strokeVelocity);
        triggerPending = false;
    }
    else if (!lastEmissionUnchanged &&
             (uint32_t)(t - lastEmissionTime) < (uint32_t)(sampleRate / 10))
        evaluateChord(t);
}

void FrelkChordDetectorModule::process(int numFrames)
{
    MidiEventList *in = midiInput(1);
    out = midiOutput(1);
    if (out == nullptr)
        return;
    const uint32_t n = numFrames > 0 ? (uint32_t)numFrames : 0u;
    beginBlock();
    uint32_t d = 0;
    const int64_t count = in != nullptr ? in->size() : 0;
    for (int64_t i = 0; i < count; ++i)
    {
        const t_midi_event e = in->eventAt(i);
        if (e.time >= n)
            break;
        countDown(e.time - d, d);
        switch (midi_event_channel(&e))
        {
            case 0:
                handleChannel1(e);
                break;
            case 6:
                handleChannel7(e);
                break;
            case 7:
                if (!secondGeneration)
                    trackChannel8Notes(channel8, e);
                out->insert(e);
                break;
            default:
                break;
        }
        d = e.time;
    }
    countDown(n - d, d);
    if (lastEmissionTime >= kNoEmission + 1)
        lastEmissionTime -= (int32_t)n;
    orderOutput();
    endBlock(n);
}

void FrelkChordDetectorModule::handleChannel7(const t_midi_event &e)
{
    const uint32_t delay = passDelay();
    if (!isTrigger(e))
    {
        t_midi_event late = e;
        late.time = e.time + delay;
        out->insert(late);
        return;
    }
    if (window == 0)
        startWindow();
    if (triggerPending || !windowInUse() || e.data1 == 54)
    {
        t_midi_event late = e;
        late.time = e.time + delay;
        out->insert(late);
    }
    else
    {
        pendingController = e.data1;
        strokeVelocity = e.data2;
        triggerPending = true;
        window = detectionSamples();
    }
    strokeDone = true;
}

void FrelkChordDetectorModule::handleChannel1(const t_midi_event &e)
{
    const int kind = e.status & 0xF0;
    const int32_t h = (int32_t)e.time;
    if (kind == 0x90 && e.data2 > 0)
    {
        noteOn(e.data1, e.data2);
        return;
    }
    if (kind == 0x80 || kind == 0x90)
    {
        noteOff(h, e.data1);
        return;
    }
    if (kind != 0xB0)
        return;
    if (e.data1 == 64)
    {
        if (sustain && e.data2 <= 63)
            releasePedal(h);
        else if (!sustain && e.data2 > 63)
            sustain = true;
    }
    else if (e.data1 == 123)
    {
        clearStringLegato();
        releaseAllHeld(h);
        memset(assigned, 0, sizeof assigned);
    }
    else if (e.data1 == 120)
    {
        clearStringLegato();
        if (sustain)
            releasePedal(h);
        releaseAllHeld(h);
    }
}

void FrelkChordDetectorModule::noteOn(int note, int velocity)
{
    if (note < kLowestChordNote || note > 127 || held[note] != 0)
        return;
    assigned[note] = false;
    if (!newNotePending)
    {
        newNotePending = true;
        strokeVelocity = (uint8_t)velocity;
    }
    legatoActive = false;
    held[note] = (uint8_t)velocity;
    if (window == 0)
        startWindow();
    if (heldCount == 0)
        strokeDone = false;
    ++heldCount;
    ++chordNoteCount;
}

void FrelkChordDetectorModule::noteOff(int32_t time, int note)
{
    if (note > 127) // no MIDI note: a data byte out of range
        return;
    assigned[note] = false;
    if (held[note] == 0 || note < kLowestChordNote)
        return;
    held[note] = 0;
    --heldCount;
    --chordNoteCount;
    if (releaseNoteByString(time, note))
        return;
    const int32_t t = emissionTime(time);
    if (strokeDone && legatoActive && stringNotes[legatoString] == note)
    {
        sendNote(t, legatoString, note, 0);
        sendNote(t, legatoString, legatoOldNote, legatoVelocity);
        sendController(t, 44 + legatoString, legatoVelocity);
        stringNotes[legatoString] = legatoOldNote;
        updateFretDisplay();
        legatoActive = false;
        return;
    }
    if (!fallbackActive || chordNoteCount != 1 || sustain)
    {
        if (window == 0)
            startWindow();
        legatoActive = false;
        return;
    }
    // A two-string fallback voicing lets go of the released note's string at once.
    if (soundingStringCount() == 2)
        for (int s = 0; s < kGuitarStringCount; ++s)
            if (stringNotes[s] == note)
            {
                sendNote(t, s, note, 0);
                stringNotes[s] = -1;
            }
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        if (stringNotes[s] < 0)
            continue;
        bassString = altBassString = s;
        bassNote = altBassNote = stringNotes[s];
        sendController(t, 51, s * 17);
        if (secondGeneration)
            sendController(t, 52, bassNote);
        sendController(t, 53, s);
        pluckOverride = false;
        break;
    }
    updateFretDisplay();
    legatoActive = false;
}

void FrelkChordDetectorModule::releaseAllHeld(int32_t time)
{
    for (int k = 0; k < 128; ++k)
        if (held[k] != 0)
            noteOff(time, k);
}

void FrelkChordDetectorModule::releasePedal(int32_t time)
{
    releaseUnheldStrings(time);
    sustain = false;
    if (heldCount == 0)
        switchOffStrings(emissionTime(time));
    updateFretDisplay();
}

void FrelkChordDetectorModule::switchOffStrings(int32_t time)
{
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        if (stringNotes[s] < 0)
            continue;
        sendNote(time, s, stringNotes[s], 0);
        stringNotes[s] = -1;
    }
}

int FrelkChordDetectorModule::soundingStringCount() const
{
    int n = 0;
    for (int32_t note : stringNotes)
        n += note >= 0 ? 1 : 0;
    return n;
}

void FrelkChordDetectorModule::sendNote(int32_t time, int s, int note, int velocity)
{
    out->add((uint32_t)time, (uint8_t)(0x90 + s), (uint8_t)note, (uint8_t)velocity);
}

void FrelkChordDetectorModule::sendController(int32_t time, int controller, int value)
{
    out->add((uint32_t)time, 0xB6, (uint8_t)controller, (uint8_t)value);
}

void FrelkChordDetectorModule::orderOutput()
{
    moveWithinStamps(*out, isOtherEvent, isVoicingEvent);
}

void FrelkChordDetectorModule::updateFretDisplay()
{
    int g = 1000;
    for (int s = 0; s < kGuitarStringCount; ++s)
        if (stringNotes[s] >= 0 && stringNotes[s] - kOpenStringNote[s] < g)
            g = stringNotes[s] - kOpenStringNote[s];
    for (int s = 0; s < kGuitarStringCount; ++s)
    {
        const int l = stringNotes[s] - kOpenStringNote[s] - g;
        int row;
        if (l >= 0 && g > 0)
            row = l <= 3 ? l + 1 : 6;
        else if (l < 0)
            row = 5;
        else
            row = l <= 4 ? l : 6;
        setInt(displayString[s], row);
    }
    setInt(displayLowestFret, g >= 1 && g <= 24 ? g : 25);
    for (auto &p : displayString)
        notifyParameter(&p);
    notifyParameter(&displayLowestFret);
    notifyParameter(&chordName);
}

void FrelkChordDetectorModule::clearChordDisplay()
{
    chordName.setString(std::string());
    setInt(omitInfo, 0);
    intervalWord.updateValue(0.0f);
}

void FrelkChordDetectorModule::updateChordDisplay(const Chord *chord, int bass, uint32_t mask)
{
    if (chord == nullptr)
        clearChordDisplay();
    else
    {
        const int d = pitchClass(bass - chord->bassInterval);
        int e = 0;
        bool sounding = false;
        for (int s = kGuitarStringCount - 1; s >= 0 && !sounding; --s)
            if (stringNotes[s] >= 0)
            {
                e = pitchClass(stringNotes[s]);
                sounding = true;
            }
        std::string name = chord->names[d].substr(0, kChordNameLength);
        // The second generation names a chord that no string sounds by itself alone.
        if (e != d && (sounding || !secondGeneration))
            name += std::string("/") + kPitchNames[e];
        chordName.setString(name);
        const int word =
            (int)mask + d * 2048 + e * 32768 + (e == d && !secondGeneration ? e * 32768 : 0);
        if (!secondGeneration)
        {
            char line[48];
            snprintf(line, sizeof line, "Setting bit pattern to %d\n", word);
            diagnostic(line);
        }
        intervalWord.updateValue((float)word);
        setInt(omitInfo, 2 * (chord->hasFifth ? 0 : 1) + (chord->quality == 2 ? 1 : 0));
    }
    notifyParameter(&chordName);
    notifyParameter(&omitInfo);
    notifyParameter(&intervalWord);
}
