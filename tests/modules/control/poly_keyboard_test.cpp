// The poly keyboard on its own buffers, fed through a MIDI bus: gates with their gaps, ports,
// the reference display, unison, all-notes-off with the arpeggiator, old tuning states and the
// checks on creation texts and on MIDI from hosts and files.
#include "modules/control/creators.h"
#include "tests/modules/control/keyboard_fixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string.h>

namespace
{
t_midi_event tuning(uint32_t time, int note, float octaves)
{
    t_midi_event e{time, 0xF0, 0x80, (uint8_t)note, 0, 0};
    memcpy(&e.value, &octaves, sizeof octaves);
    return e;
}
} // namespace

TEST(PolyKeyboard, GateGapPortsAndReferenceDigits)
{
    KeyboardBench k(create_poly_keyboard("44100 1024 1 0 8 kb"), 4);
    ASSERT_NE(k.b.m, nullptr);
    EXPECT_STREQ(k.b.m->type_name, "poly_keyboard");
    ASSERT_EQ(k.b.m->num_outputs, 32);
    EXPECT_EQ(k.b.m->num_inputs, 1);
    // Ports count from 1 while the outputs array counts from 0. Each voice owns four consecutive
    // ports, and the fourth is the event port, so 4, 8, up to 32 are flagged.
    for (int port = 1; port <= 32; ++port)
        EXPECT_EQ(k.b.m->outputs[port - 1]->event, port % 4 == 0 ? 1 : 0) << port;
    // The digits run from thousands to tenths, so the default reference reads 0440.0 Hz.
    const float digits[] = {0, 4, 4, 0, 0};
    for (int d = 0; d < 5; ++d)
        EXPECT_EQ(k.value(20 + d), digits[d]) << 20 + d;

    k.render(512, {noteOn(10, 60, 100)});
    const int v = k.sounding(511, 8);
    ASSERT_GE(v, 0);
    // An idle voice holds its gate low for 16 samples from the note: struck at sample 10, it stays
    // low through 25 and rises at 26.
    for (int s = 0; s <= 25; ++s)
        EXPECT_EQ(k.gate(v, s), 0.0f) << s;
    EXPECT_EQ(k.gate(v, 26), 1.0f);
    // Pitch is in octaves from note 60, hence exactly 0 here. Velocity is divided by 128, not 127,
    // so even the hardest strike stays below 1.
    EXPECT_EQ(k.pitch(v, 30), 0.0f);
    EXPECT_FLOAT_EQ(k.velocity(v, 30), 100.0f / 128.0f);
}

TEST(PolyKeyboard, RetriggerOfASoundingVoiceHoldsItsGateFor400Samples)
{
    KeyboardBench k(create_poly_keyboard("44100 1024 1 0 8 kb"), 4);
    std::vector<t_midi_event> chord;
    for (int n = 0; n < 8; ++n)
        chord.push_back(noteOn(0, 60 + n, 100));
    k.render(512, chord);
    ASSERT_EQ(k.gatesUp(511, 8), 8);
    // All eight voices are sounding, so this note must steal one. Its gate drops at sample 100 and
    // returns at 100 + 400 = 500, a much longer gap than the 16 samples of an idle voice.
    k.render(512, {noteOn(100, 72, 64)}); // a ninth note takes a sounding voice
    int stolen = -1;
    // The other seven gates stay up through sample 100, so a low gate there singles out the stolen
    // voice without assuming which one the keyboard picks.
    for (int v = 0; v < 8; ++v)
        if (k.gate(v, 100) == 0.0f)
            stolen = v;
    ASSERT_GE(stolen, 0);
    EXPECT_EQ(k.gate(stolen, 99), 1.0f);
    EXPECT_EQ(k.gate(stolen, 499), 0.0f);
    EXPECT_EQ(k.gate(stolen, 500), 1.0f);
    EXPECT_EQ(k.pitch(stolen, 100), 1.0f); // pitch and velocity switch at once
    EXPECT_FLOAT_EQ(k.velocity(stolen, 100), 0.5f);
}

TEST(Keyboards, UnisonFourNeedsFourVoices)
{
    const struct
    {
        t_module *(*create)(const char *);
        int perVoice;
        const char *text;
        int voices, unison, gates;
    } cases[] = {{create_poly_keyboard, 4, "44100 1024 1 0 8 kb", 8, 2, 4},
                 {create_poly_keyboard, 4, "44100 1024 1 0 2 kb", 2, 1, 2},
                 {create_pm_polyvkey, 3, "44100 1024 1 0 8 kb", 8, 2, 4},
                 {create_pm_polyvkey, 3, "44100 1024 1 0 2 kb", 2, 1, 2}};
    for (const auto &c : cases)
    {
        KeyboardBench k(c.create(c.text), c.perVoice);
        RecordingListener listener;
        attach_listener(k.b.m, &listener);
        k.setValue(26, 0.0f); // two active voices
        // Value 2 asks for four copies of each note. With eight voices it stands, and four gates
        // rise although id 26 asks for two voices; with two voices it falls back to 1 and two
        // gates rise.
        k.setValue(7, 2.0f);
        k.render(512, {noteOn(0, 60, 100)});
        for (int chunk = 0; chunk < 3; ++chunk)
            k.render(512); // the delayed copies come in
        EXPECT_EQ(k.value(7), (float)c.unison) << c.text;
        EXPECT_EQ(k.gatesUp(511, c.voices), c.gates) << c.text;
        const std::vector<int> ids = listener.ids();
        // The listener hears of id 7 only when the keyboard corrects the value, once per
        // correction. A value accepted as it was set is not echoed.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), c.unison == 1 ? 1 : 0) << c.text;
    }
}

TEST(PolyKeyboard, AllNotesOffSilencesEveryVoiceAndClearsTheArpeggiator)
{
    KeyboardBench k(create_poly_keyboard("44100 1024 1 0 8 kb"), 4);
    k.setValue(136, 1.0f);
    k.setValue(141, 0.0f);  // free running
    k.setValue(142, 50.0f); // 882 samples a step
    k.render(512);          // switching the arpeggiator on releases everything once
    k.render(512, {noteOn(0, 60, 100), noteOn(0, 64, 100), noteOn(0, 67, 100)});
    k.render(512);
    EXPECT_EQ(k.gatesUp(511, 8), 1);
    k.render(512, {controller(0, 123, 0)});
    // Six blocks are 3072 samples, more than three steps of 882, so an arpeggiator that still
    // remembered the chord would have raised a gate again.
    for (int chunk = 0; chunk < 6; ++chunk)
    {
        k.render(512);
        EXPECT_EQ(k.gatesUp(511, 8), 0) << chunk;
    }
}

TEST(Keyboards, VersionOneTuningBecomesRelative)
{
    for (auto create : {create_poly_keyboard, create_pm_polyvkey})
    {
        // The old reference in Hz is turned into whole semitones plus a remainder in octaves. 466
        // Hz lies 0.9939 semitones above 440, giving +1 and -0.000506. Semitones then carry into
        // octaves: 11 + 1 becomes 0 with one more octave, and -12 - 1 becomes -1 with one octave
        // less.
        const struct
        {
            int tuningInt, semitone, octave;
            int expectSemitone, expectOctave;
            float fine;
        } cases[] = {{440, 3, 0, 3, 0, 0.0f},
                     {466, 3, 0, 4, 0, -0.000506f},
                     {466, 11, 1, 0, 2, -0.000506f},
                     {415, -12, 0, -1, -1, -0.0010587f}};
        for (const auto &c : cases)
        {
            KeyboardBench k(create("44100 1024 1 0 8 kb"), 4);
            // Both ids are moved away from the expected 0 and 60 first, so the checks below prove
            // that loading sets them.
            k.setValue(18, 1.0f);
            k.setValue(16, 50.0f);
            // The version has to be in place before load_state runs, since it marks the text as
            // the old format.
            k.b.m->loaded_version = 1;
            std::istringstream in(" tuning_int " + std::to_string(c.tuningInt) +
                                  "\n semitone_detune " + std::to_string(c.semitone) +
                                  "\n octave_detune " + std::to_string(c.octave) + "\n}\n");
            k.b.m->load_state(k.b.m, in);
            EXPECT_EQ(k.value(18), 0.0f) << c.tuningInt;
            EXPECT_EQ(k.value(16), 60.0f) << c.tuningInt;
            EXPECT_EQ(k.value(13), (float)c.expectSemitone) << c.tuningInt << " " << c.semitone;
            EXPECT_EQ(k.value(12), (float)c.expectOctave) << c.tuningInt << " " << c.semitone;
            EXPECT_NEAR(k.value(17), c.fine, 2e-5f) << c.tuningInt;
        }
    }
}

TEST(PolyKeyboard, CreationTextsThatCannotServeGiveNoModule)
{
    for (const char *bad : {"", "44100 1024 1 0", "44100 1024 x 0 8 k", "44100 1024 nan 0 8 k",
                            "44100 1024 inf 0 8 k", "nan 1024 1 0 8 k", "0 1024 1 0 8 k"})
    {
        EXPECT_EQ(create_poly_keyboard(bad), nullptr) << bad;
        EXPECT_EQ(create_poly_keyboard_with_midi_input(bad), nullptr) << bad;
    }
    // Voice counts out of range are clamped, not refused: 1 becomes 2 voices (8 outputs) and 100
    // becomes 64 (256 outputs).
    const struct
    {
        const char *text;
        int outputs;
    } clamped[] = {{"44100 1024 1 0 1 k", 8}, {"44100 1024 1 0 100 k", 256}};
    for (const auto &c : clamped)
    {
        t_module *m = create_poly_keyboard(c.text);
        ASSERT_NE(m, nullptr) << c.text;
        EXPECT_EQ(m->num_outputs, c.outputs) << c.text;
        module_free(m);
    }
}

TEST(PolyKeyboard, ActivePolyphonyNeverExceedsTheAllocatedVoices)
{
    KeyboardBench k(create_poly_keyboard("44100 1024 1 0 8 kb"), 4);
    k.setValue(26, 62.0f);
    std::vector<t_midi_event> notes;
    for (int n = 0; n < 20; ++n)
        notes.push_back(noteOn(0, 40 + n, 100));
    // Twenty notes on one sample steal voices repeatedly, but even a 400-sample gap is over by
    // sample 511, where all eight gates must be up.
    k.render(512, notes);
    EXPECT_EQ(k.gatesUp(511, 8), 8);
}

TEST(PolyKeyboard, TuningEventsBeyondTheNoteTableAreIgnored)
{
    KeyboardBench k(create_poly_keyboard("44100 1024 1 0 8 kb"), 4);
    // Note 200 lies outside the 128 MIDI notes and NaN is no usable offset, so only the event for
    // note 62 takes effect.
    k.render(64, {tuning(0, 200, 3.0f), tuning(0, 62, 0.5f), tuning(0, 64, NAN)});
    k.render(512, {noteOn(0, 62, 100), noteOn(0, 64, 100)});
    std::vector<float> pitches;
    for (int v = 0; v < 8; ++v)
        if (k.gate(v, 511) == 1.0f)
            pitches.push_back(k.pitch(v, 511));
    // Which voice takes which note is not assumed, so the pitches are compared in ascending order.
    std::sort(pitches.begin(), pitches.end());
    ASSERT_EQ(pitches.size(), 2u);
    EXPECT_FLOAT_EQ(pitches[0], 4.0f / 12.0f); // note 64 keeps its pitch
    EXPECT_FLOAT_EQ(pitches[1], 2.0f / 12.0f + 0.5f);
}

TEST(PolyKeyboard, PitchBendSourcesAndControllersBeyondTheTable)
{
    // Wheel data 0, 96 is 96 * 128 = 12288, and (12288 - 8192) / 8192 = 0.5; direction 1 leaves
    // the wheel unturned. For controller 1, direction 0 bends up and direction 1 down. Direction 2
    // is centred on 64, so pressure 64 gives no bend. Source 200 names no controller and bends
    // nothing.
    const struct
    {
        float source, direction;
        std::vector<t_midi_event> midi;
        float bend; // in units of the range, at full ramp
    } cases[] = {{1.0f, 1.0f, {t_midi_event{0, 0xE0, 0, 96, 0, 0}}, 0.5f},
                 {4.0f, 0.0f, {controller(0, 1, 127)}, 8191.0f / 8192.0f},
                 {4.0f, 1.0f, {controller(0, 1, 127)}, -1.0f},
                 {2.0f, 2.0f, {t_midi_event{0, 0xD0, 64, 0, 0, 0}}, 0.0f},
                 {200.0f, 0.0f, {controller(0, 127, 127)}, 0.0f}};
    for (const auto &c : cases)
    {
        KeyboardBench k(create_poly_keyboard("44100 1024 0.5 0 8 kb"), 4);
        k.setValue(30, c.source);
        k.setValue(31, c.direction);
        std::vector<t_midi_event> first = c.midi;
        first.push_back(noteOn(0, 60, 100));
        k.render(512, first);
        const int v = k.sounding(511, 8);
        ASSERT_GE(v, 0);
        // The bend glides to its target, so two more blocks pass before the pitch is read.
        k.render(512);
        k.render(512);
        EXPECT_NEAR(k.pitch(v, 511), 0.5f * c.bend, 1e-5f) << c.source << " " << c.direction;
    }
    // The bend switched off holds it at the centre.
    KeyboardBench k(create_poly_keyboard("44100 1024 0.5 0 8 kb"), 4);
    k.setValue(32, 0.0f);
    k.render(512, {noteOn(0, 60, 100), t_midi_event{0, 0xE0, 127, 127, 0, 0}});
    k.render(512);
    k.render(512);
    EXPECT_EQ(k.pitch(k.sounding(511, 8), 511), 0.0f);
}

TEST(PolyKeyboard, NoteOffsKeepTheirRoomInAFlood)
{
    KeyboardBench k(create_poly_keyboard("44100 1024 1 0 8 kb"), 4);
    std::vector<t_midi_event> sustained{controller(0, 64, 127)};
    // Each note-off arrives with the pedal down, so the release is held back and 127 of them are
    // pending when the next block starts.
    for (int n = 0; n < 127; ++n)
    {
        sustained.push_back(noteOn(1, n, 100));
        sustained.push_back(noteOff(2, n));
    }
    k.render(64, sustained);
    // The pedal comes up (127 releases at the block start) ahead of 896 more notes: the last
    // note-on would take the last place of the list, leaving its note-off none.
    std::vector<t_midi_event> flood{controller(0, 64, 0)};
    // These 448 pairs are 896 events; with the 127 releases that makes 1023, so the note-on for
    // 120 would be number 1024. Times end at 223, which keeps the list in time order before sample
    // 250.
    for (int i = 0; i < 448; ++i)
    {
        flood.push_back(noteOn((uint32_t)(i / 2), 30 + i % 60, 90));
        flood.push_back(noteOff((uint32_t)(i / 2), 30 + i % 60));
    }
    flood.push_back(noteOn(250, 120, 90));
    flood.push_back(noteOff(251, 120));
    k.render(512, flood);
    EXPECT_EQ(k.gatesUp(511, 8), 0);
    // Exactly one gate also shows that no voice of the flood was left hanging.
    k.render(512, {noteOn(0, 60, 100)}); // and the keyboard still plays
    EXPECT_EQ(k.gatesUp(511, 8), 1);
}
