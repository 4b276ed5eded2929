// The song layer, the multi sequencer and the song-mode sequencers: songs played pass by pass on
// clock pulses fed to the sync input (4 samples a pulse, 240 a step, 3840 a 16-step pass).
#include "modules/control/creators.h"
#include "tests/modules/control/sequencer_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// One step is 60 clock pulses. These lengths hold for a Rig given PULSE; on the internal clock the
// step length follows the tempo instead.
const int PULSE = 4;
const long STEP = 60 * PULSE;
const long PASS = 16 * STEP;

// Fields hold the numbers as sent in messages. Patterns count from 1, with 0 for none, and are
// reported one lower. Mark 1 is a loop start and 2 a loop end; repeats_shown 2 means three plays;
// mode also counts from 1, and 0 keeps the play mode.
struct Row
{
    int row, pattern, mark, loop_count, repeats_shown, mode;
};

// Writes the rows through the edit window, one message per field that is set.
void write_rows(Rig &r, const std::vector<Row> &rows)
{
    for (const Row &row : rows)
    {
        // With the row at the top of the window, the first id of each block of 16 addresses it.
        r.set(1010, (float)row.row);
        r.set(320, (float)row.pattern);
        if (row.mark != 0)
            r.set(336, (float)row.mark);
        // Goes after the mark, because a row that is not a loop start does not take a loop count.
        if (row.loop_count != 0)
            r.set(352, (float)row.loop_count);
        if (row.repeats_shown != 0)
            r.set(384, (float)row.repeats_shown);
        if (row.mode != 0)
            r.set(416, (float)row.mode);
    }
    // Puts the window back at the top, so an id such as 320 + 2 in a test means row 2 again.
    r.set(1010, 0);
}

std::string save(t_module *m, int kind = 0)
{
    // Kind 0 stands for the whole state; otherwise it is the id of the part, 10000 for a pattern
    // and 10001 for a song.
    std::ostringstream out;
    if (kind == 0)
        m->save_state(m, out, "  ");
    else
        m->save_part(m, out, "  ", kind);
    return out.str();
}

void load(t_module *m, const std::string &text, int kind = 0)
{
    std::istringstream in(text);
    if (kind == 0)
        m->load_state(m, in);
    else
        m->load_part(m, in, kind);
}

// Samples at which the output fell by more than drop.
long falls(const std::vector<float> &o, float drop)
{
    long n = 0;
    // Each sample is compared with the one before it, so fewer than two samples give 0.
    for (size_t i = 1; i < o.size(); ++i)
        n += o[i] < o[i - 1] - drop ? 1 : 0;
    return n;
}

} // namespace

TEST(SequencerSongs, RowsRepeatsAndLoopsPlayTheirPatternsPassByPass)
{
    // In the first case row 0 plays 1 + 2 times, then row 1, and the song wraps. A loop count is
    // the total number of passes, so rows 2 to 4 with count 2 give 2 3 4 2 3 4. In the third case
    // each of the two loop passes is 0 0 1 1 1, as the repeats begin anew after the jump.
    const struct
    {
        const char *what;
        std::vector<Row> rows;
        std::vector<int> patterns; // posted at the pass starts
    } cases[] = {
        {"repeat count 3, shown 2",
         {{0, 1, 0, 0, 2, 0}, {1, 2, 0, 0, 0, 0}},
         {0, 0, 0, 1, 0, 0, 0, 1}},
        {"rows 2 to 4 looped twice",
         {{0, 1, 0, 0, 0, 0},
          {1, 2, 0, 0, 0, 0},
          {2, 3, 1, 2, 0, 0},
          {3, 4, 0, 0, 0, 0},
          {4, 5, 2, 0, 0, 0},
          {5, 6, 0, 0, 0, 0}},
         {0, 1, 2, 3, 4, 2, 3, 4, 5, 0, 1}},
        {"a jump back restarts the loop start's repeats",
         {{0, 1, 1, 2, 1, 0}, {1, 2, 2, 0, 2, 0}},
         {0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
        {"a loop end without a start is passed over",
         {{0, 1, 0, 0, 0, 0}, {1, 2, 2, 0, 0, 0}, {2, 3, 0, 0, 0, 0}},
         {0, 1, 2, 0, 1, 2}},
    };
    for (const auto &c : cases)
        for (auto create : {create_sequencer, create_sequencer_cv_s, create_sequencer_sg_s})
        {
            Rig r(create("44100 512 s"), PULSE);
            write_rows(r, c.rows);
            r.set(11, 1);
            r.set(1, 1);
            // The extra step takes the run past the start of the last expected pass, but not as
            // far as the next one.
            r.run((long)(c.patterns.size() - 1) * PASS + STEP);
            EXPECT_EQ(r.listener.posted(10000), c.patterns) << c.what;
        }
}

TEST(SequencerSongs, ANewSongInSongModePlaysTheSparePattern)
{
    for (const int mode : {0, 1})
    {
        Rig r(create_sequencer("44100 512 multi"), PULSE);
        // Opens the gate on all 16 steps of pattern 0, so silence on output 4 can only mean that
        // another pattern is playing.
        for (int s = 0; s < 16; ++s)
            r.set(96 + s, 1);
        r.set(11, (float)mode);
        r.set(1, 1);
        r.run(3 * PASS);
        // Patterns 0 to 31 can be chosen by message; 32 is the spare that a song without rows
        // falls back on.
        EXPECT_EQ(r.get(10000), mode == 1 ? 32 : 0);
        EXPECT_EQ(r.rises(4).empty(), mode == 1) << mode;
        EXPECT_TRUE(r.listener.posted(10000).empty());
    }
}

TEST(SequencerSongs, OnceStopsAtTheSongsEndAndTheResetReturnsToTheStartRow)
{
    Rig r(create_sequencer_dg_s("44100 512 dg"), PULSE);
    write_rows(r, {{0, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}, {2, 3, 0, 0, 0, 0}});
    // Message 15 takes the window's top row, so the window is moved to row 1 for it and then back.
    r.set(1010, 1);
    r.set(15, 1); // start and play row 1
    EXPECT_EQ(r.get(1000), 1);
    r.set(1010, 0);
    // Message 14 turns on playing once. Rows 1 and 2 need two passes, so a run of five leaves
    // ample time to see that nothing follows.
    r.set(14, 1);
    r.set(11, 1);
    r.set(1, 1);
    r.run(5 * PASS);
    // The reset rewinds to the start row, which is taken up again in the pulse before the stop
    // takes effect at the next rising clock edge.
    EXPECT_EQ(r.listener.posted(10000), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(r.recorded[1].back(), 0.0f); // stopped
    EXPECT_EQ(r.rises(3).size(), 1u);
    // Playing starts on step 1, so the first pass has 15 steps and the second 16: 31 x 240 = 7440
    // samples, give or take 12.
    EXPECT_NEAR((double)r.rises(3)[0], 31.0 * (double)STEP, 3.0 * PULSE); // after 15 + 16 steps
    EXPECT_EQ(r.get(1000), 1);
}

TEST(SequencerSongs, ARowsPlayModeIsRequestedByTheTwinsButOnlyInForceInTheMultiSequencer)
{
    const struct
    {
        t_module *(*create)(const char *);
        int row_mode, in_force, after_pattern_mode;
    } cases[] = {
        {create_sequencer, 2, 1, 0},      // BWD, then the requested FWD again
        {create_sequencer_cv_s, 2, 1, 1}, // the request follows the row
        {create_sequencer_sg_s, 5, 4, 4}, // RDM2
        {create_sequencer_cv_s, 0, 0, 0}, // 0 keeps the play mode
    };
    for (const auto &c : cases)
    {
        Rig r(c.create("44100 512 s"), PULSE);
        write_rows(r, {{0, 1, 0, 0, 0, c.row_mode}});
        r.set(11, 1);
        r.set(1, 1);
        r.run(PASS / 2);
        // The answer is one lower than the row's number, since 0 in a row is taken for no change:
        // row mode 2 reads back as 1.
        EXPECT_EQ(r.get(7), c.in_force) << c.row_mode;
        EXPECT_EQ(r.listener.posted(7).size(), c.row_mode != 0 ? 1u : 0u);
        r.set(11, 0);
        // Leaving song mode acts at the end of a pass, so the run is long enough to cross one
        // before the mode is read again.
        r.run(2 * PASS);
        EXPECT_EQ(r.get(7), c.after_pattern_mode) << c.row_mode;
    }
}

TEST(SequencerSongs, OnlyTheCvTwinRewindsThePlayRowAfterAPatternPass)
{
    const struct
    {
        t_module *(*create)(const char *);
        int play_row;
    } cases[] = {{create_sequencer_cv_s, 0}, {create_sequencer_dg_s, 1}, {create_sequencer, 1}};
    for (const auto &c : cases)
    {
        Rig r(c.create("44100 512 s"), PULSE);
        write_rows(r, {{0, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}});
        r.set(11, 1);
        r.set(1, 1);
        r.run(PASS + STEP); // the second pass plays row 1
        EXPECT_EQ(r.get(1000), 1);
        r.set(11, 0);
        // A full pass from here crosses the pass end that switches to the pattern, and it is there
        // that the CV type puts the play row back to 0.
        r.run(PASS);
        EXPECT_EQ(r.get(1000), c.play_row);
    }
}

TEST(SequencerSongs, EditingMovesTheWindowMarksLoopsAndShiftsRows)
{
    Rig r(create_sequencer_cv_s("44100 512 cv"));
    // A step up from row 0 still posts the position, while setting it through 1010 posts nothing;
    // the list below therefore starts 0, 990 without a 989.
    r.set(1006, 1); // already at the top
    r.set(1010, 989);
    r.set(1007, 1);
    r.set(1007, 1); // stops at 990
    EXPECT_EQ(r.listener.posted(1010), (std::vector<int>{0, 990, 990}));
    // Ids from 304 give the row number shown on each window line: 990 + 8 = 998.
    EXPECT_EQ(r.get(304 + 8), 998);

    r.set(1010, 0);
    r.set(336 + 2, 1); // row 2 a loop start
    // A loop has at least one pass, so 0 becomes 1. Marking the row posts a count of 1 as well,
    // which explains the two equal posts.
    r.set(352 + 2, 0); // stores 1
    r.set(352 + 3, 4); // row 3 is no loop start
    EXPECT_EQ(r.listener.posted(352 + 2), (std::vector<int>{1, 1}));
    EXPECT_EQ(r.listener.posted(352 + 3), (std::vector<int>{0}));
    EXPECT_EQ(r.get(352 + 2), 1);
    EXPECT_EQ(r.get(352 + 3), 0);
    EXPECT_EQ(r.get(384 + 4), -1); // a repeat count never set
    EXPECT_EQ(r.get(1003), 0);
    // Each window block has 16 ids. 368 is one past the loop counts, which start at 352, and 400
    // one past the repeats, which start at 384; both are refused with 1.
    EXPECT_EQ(r.bench.set(368, MESSAGE_MIDI_INT, 1), 1);
    EXPECT_EQ(r.bench.get(400).first, 1);

    r.set(1010, 5);
    r.set(320, 7);     // row 5
    r.set(320 + 1, 8); // row 6
    r.set(1010, 990);
    r.set(320 + 9, 9); // row 999
    r.set(1010, 5);
    // Inserts an empty row at the top of the window: rows 5 and 6 with 7 and 8 move to 6 and 7,
    // and row 999 drops off the end.
    r.set(1008, 1);
    EXPECT_EQ(r.get(320), 0);
    EXPECT_EQ(r.get(321), 7);
    EXPECT_EQ(r.get(322), 8);
    r.set(1010, 990);
    EXPECT_EQ(r.get(329), 0); // the former row 999 is gone
    r.set(1010, 5);
    // Deletes the top row again, so the 7 moves back up to row 5. The dropped row 999 does not
    // return.
    r.set(1009, 1);
    EXPECT_EQ(r.get(320), 7);

    r.set(1010, 7);
    r.set(15, 1);
    EXPECT_EQ(r.get(1000), 7);
    const std::string part = save(r.bench.m, 10001);
    // Searching backwards from position 0 can match nowhere but at the start, so this tests that
    // the text begins with these lines.
    EXPECT_EQ(part.rfind("  7\n  999\n  7\n", 0), 0u) << part.substr(0, 40);
}

TEST(SequencerSongs, ASongChosenWhileRunningIsOnlyRecorded)
{
    Rig r(create_sequencer_sg_s("44100 512 sg"), PULSE);
    r.set(10001, 3);
    EXPECT_EQ(r.get(10001), 3);
    // While stopped, a song choice takes effect at once in both directions. Once running, the 5
    // leaves the current song at 0, even across two pass ends.
    r.set(10001, 0);
    r.set(1, 1);
    r.run(STEP);
    r.set(10001, 5);
    r.run(2 * PASS);
    EXPECT_EQ(r.get(10001), 0);
}

TEST(SequencerSongs, ASongModeFlagOtherThan0Or1LoopsThePlayingPattern)
{
    Rig r(create_sequencer_cv_s("44100 512 cv"), PULSE);
    write_rows(r, {{0, 2, 0, 0, 0, 0}});
    // With 2 in the flag neither mode's rules apply at a pass end: the song row's pattern, the new
    // pattern and play mode messages and the once setting are all without effect.
    r.set(11, 2);
    r.set(14, 1);
    r.set(1, 1);
    r.run(STEP);
    r.set(10000, 3);
    r.set(7, 1);
    r.run(3 * PASS);
    EXPECT_EQ(r.get(10000), 0);
    EXPECT_EQ(r.get(7), 0);
    EXPECT_EQ(r.recorded[1].back(), 1.0f); // still playing
    // No pulse on output 3 means the once setting did not end the playing.
    EXPECT_TRUE(r.rises(3).empty());
}

TEST(SequencerSongs, InSongModeThePatternMessageChangesOnlyTheEditedPattern)
{
    Rig r(create_sequencer_cv_s("44100 512 cv"), PULSE);
    r.set(10000, 5);
    // Marks pattern 5 with a value on step 0, by which the test can later tell that this pattern
    // is the one being edited.
    r.set(160, 99);
    r.set(10000, 0);
    r.set(11, 1);
    r.set(1, 1);
    r.run(STEP);
    r.set(10000, 5);
    // Step messages now reach pattern 5, while 10000 keeps answering with the pattern that is
    // playing.
    EXPECT_EQ(r.get(160), 99);
    r.run(2 * PASS);
    EXPECT_EQ(r.get(10000), 32); // the song's: no rows, the spare
    // save_part shows the pattern being played: the spare.
    EXPECT_EQ(save(r.bench.m, 10000), "p 7f fff 40404040 40404040 40404040 40404040 \n");
    // Out of song mode, the pattern asked for earlier takes over at the next pass end, which the
    // run crosses.
    r.set(11, 0);
    r.run(PASS + STEP);
    EXPECT_EQ(r.get(10000), 5);
}

TEST(SequencerSongs, BadIndicesAreRefusedOrHeldInsideTheSongs)
{
    Rig r(create_sequencer("44100 512 multi"));
    // There are 8 songs, 0 to 7. A number outside them is refused, unlike one in a loaded text,
    // which is moved to the nearest song.
    for (float song : {8.0f, -1.0f, 1e10f})
        r.set(10001, song);
    EXPECT_EQ(r.get(10001), 0);
    r.set(1010, 5000);
    EXPECT_EQ(r.listener.posted(1010).size(), 0u);
    // Window positions are clamped to 0 to 990 rather than refused.
    EXPECT_EQ(r.get(304), 990);
    r.set(1010, -3);
    EXPECT_EQ(r.get(304), 0);
    r.set(320, 33); // no such pattern
    r.set(320, -1);
    EXPECT_EQ(r.get(320), 0);
    r.set(1010, 990);
    // With the window at 990 its last six lines lie beyond row 999; writes there must not reach
    // any memory.
    r.set(320 + 15, 4); // row 1005
    r.set(384 + 15, 4);
    r.set(1008, 1);
    r.set(320 + 9, 1); // row 999, then insert: the last row stays 999
    r.set(1010, 0);
    r.set(1008, 1);
    EXPECT_EQ(save(r.bench.m, 10001).rfind("  0\n  999\n", 0), 0u);

    // A song text opens with start row, last row and play row, so 995, 5000 and 1200 are held at
    // 990, 999 and 999. Each row then has five numbers with the pattern first: 40 is held at 32
    // and -3 at 0.
    const struct
    {
        const char *text;
        const char *line; // of the state saved afterwards
    } cases[] = {
        {"current_song 9 }", "current_song      7\n"},
        {"current_song -2 }", "current_song      0\n"},
        {"songs 1 995 5000 1200 }", "\n990 999 999 "},        // truncated as well
        {"songs 1 3 -5 0 1 2 3 4 }", "\n3 0 0 0 0 0 0 0 \n"}, // no rows read
        {"songs 1 0 1 0 40 0 0 0 0 -3 0 0 0 0 }", "\n0 1 0 32 0 0 0 0 0 0 0 0 0 \n"},
    };
    for (const auto &c : cases)
    {
        ModuleBench m(create_sequencer_sg_s("44100 512 sg"));
        load(m.m, c.text);
        EXPECT_NE(save(m.m).find(c.line), std::string::npos) << c.text << "\n" << save(m.m);
        // Renders a block after each load, so that the loaded numbers are also put to use and not
        // just printed.
        m.process(512);
    }
    // Texts that end before their closing brace end the read.
    for (const char *part : {"3 2 1 1 0 0 0", "0 1000000 0", ""})
    {
        // The second text announces a million rows and holds none of them, so the reader has to
        // stop at the end of the text and not rely on the count.
        ModuleBench m(create_sequencer_dg_s("44100 512 dg"));
        load(m.m, part, 10001);
        EXPECT_EQ(m.get(1001).first, 0);
    }
    ModuleBench positional(create_sequencer_cv_s("44100 512 cv"));
    // A text that begins with a number is read by position instead of by name. This one breaks off
    // within the first pattern and must still leave a module that can render.
    load(positional.m, "1 0 120 0 0 0 0 0 0 0 15 15 127 15 0 64");
    positional.process(512);
}

TEST(SequencerSongs, ReportsGoOnlyThroughTheListenerOfASavedModule)
{
    for (auto create :
         {create_sequencer, create_sequencer_cv_s, create_sequencer_dg_s, create_sequencer_sg_s})
    {
        ModuleBench b(create("44100 512 s"));
        RecordingListener listener;
        // Set directly, without marking the module as saved, so neither messages, rendering nor
        // loading may report anything.
        b.m->listener = &listener;
        b.set(1007, MESSAGE_MIDI_INT, 1);
        b.set(336, MESSAGE_MIDI_INT, 1);
        b.set(1, MESSAGE_MIDI_INT, 1);
        // 102400 samples are more than 18 steps at the 5512 samples a step takes in a fresh CV
        // sequencer, so a pass end is crossed as well.
        for (int i = 0; i < 200; ++i)
            b.process(512);
        load(b.m, "mode 1 }");
        load(b.m, "0 0 0 0 0 0 0 0 }", 10001);
        EXPECT_TRUE(listener.messages.empty());
        module_set_saved(b.m, 1);
        // The reverse case: reports are allowed but there is no listener, so each of them must
        // check for null before calling it.
        b.m->listener = nullptr;
        b.set(1007, MESSAGE_MIDI_INT, 1);
        for (int i = 0; i < 20; ++i)
            b.process(512);
        load(b.m, "mode 1 }");
    }
}

TEST(MultiSequencer, AGatedStepPlaysItsNoteForHalfAStep)
{
    Rig r(create_sequencer("44100 512 multi"), PULSE);
    r.set(1, 1);
    r.run(PASS + STEP);
    EXPECT_TRUE(r.rises(4).empty()); // a fresh one plays nothing
    r.set(96, 1);
    // Any stretch of one pass contains step 0 once, so exactly one gate is expected.
    r.run(PASS);
    const std::vector<long> gates = r.rises(4);
    ASSERT_EQ(gates.size(), 1u); // step 0, at the wrap
    const long at = gates[0];
    EXPECT_NEAR(r.recorded[4][(size_t)at], 0.0f, 1e-6f);
    EXPECT_EQ(r.recorded[5][(size_t)at], 0.7874f);
    // Half a step is 30 pulses or 120 samples. The gate is checked one sample before and one after
    // that point, leaving the sample at the edge open.
    EXPECT_EQ(r.recorded[3][(size_t)(at + 30 * PULSE - 1)], 1.0f);
    EXPECT_EQ(r.recorded[3][(size_t)(at + 30 * PULSE + 1)], 0.0f);
}

TEST(MultiSequencer, PitchFollowsNoteAndFineInVoltsPerOctave)
{
    const struct
    {
        int note, fine;
        float volts;
    } cases[] = {
        {60, 63, 0.0f},
        {72, 63, 1.0f},
        {60, 127, 64.0f / 1200.0f},
        {48, 0, -1.0f - 63.0f / 1200.0f},
    };
    for (const auto &c : cases)
    {
        Rig r(create_sequencer("44100 512 multi"), PULSE);
        // Fine tuning sits above the seven bits of the note: 63 x 128 + 60 = 8124. 63 is the
        // centre and each unit is one cent, so 127 adds 64/1200 V.
        r.set(17, (float)(c.fine * 128 + c.note)); // step 1 plays first
        r.set(97, 1);
        r.set(1, 1);
        r.run(STEP);
        ASSERT_EQ(r.rises(4).size(), 1u);
        EXPECT_NEAR(r.recorded[4][(size_t)r.rises(4)[0]], c.volts, 1e-6f)
            << c.note << " " << c.fine;
    }
}

TEST(MultiSequencer, ASlideStepHoldsTheGateIntoTheNextStep)
{
    for (const int slide : {0, 1})
    {
        Rig r(create_sequencer("44100 512 multi"), PULSE);
        r.set(97, 1);
        r.set(98, 1);
        // Message 80 + 1 sets the slide of step 1. Its gate then stays high into step 2, and with
        // no low sample between them just one rise is counted.
        r.set(81, (float)slide);
        r.set(1, 1);
        r.run(3 * STEP);
        EXPECT_EQ(r.rises(4).size(), slide == 1 ? 1u : 2u) << slide;
        EXPECT_EQ(r.rises(7).size(), (size_t)slide);
    }
}

TEST(MultiSequencer, StepMessagesPackAndReadBack)
{
    Rig r(create_sequencer("44100 512 multi"), PULSE);
    r.set(16 + 3, 17091); // 0x4000 + 5 x 128 + 67
    EXPECT_EQ(r.get(16 + 3), 17091);
    EXPECT_EQ(r.get(12), 1);
    std::string text = save(r.bench.m, 10000);
    EXPECT_NE(text.find(" 43050063 "), std::string::npos) << text;
    r.set(48 + 1, 64);
    EXPECT_EQ(r.get(48 + 1), 64);
    EXPECT_EQ(r.bench.get(64).first, 1);

    // The delay of 0.5 moves the trigger point to pulse 30.
    Rig plain(create_sequencer("44100 512 multi"), PULSE);
    // The second sequencer has no delay set. Subtracting its trigger time leaves the shift alone:
    // 64 / 128 of a step, 30 pulses or 120 samples.
    for (Rig *x : {&r, &plain})
    {
        x->set(97, 1);
        x->set(1, 1);
        x->run(STEP);
    }
    ASSERT_EQ(r.rises(4).size(), 1u);
    ASSERT_EQ(plain.rises(4).size(), 1u);
    EXPECT_EQ(r.rises(4)[0] - plain.rises(4)[0], 30 * PULSE);
}

TEST(SongModeSequencers, AFreshCvSequencerGivesZeroVoltsAndStartsOnStep1)
{
    Rig r(create_sequencer_cv_s("44100 512 cv"));
    EXPECT_EQ(r.bench.m->num_outputs, 4);
    r.set(1, 1);
    // On the internal clock this is a little more than one step of 5512 samples, enough for the
    // first step light to be reported.
    r.run(6000);
    EXPECT_EQ(r.recorded[3].back(), 0.0f);
    ASSERT_FALSE(r.listener.lights(144, 159, 1).empty());
    EXPECT_EQ(r.listener.lights(144, 159, 1)[0].first, 1);
}

TEST(SongModeSequencers, TheCvGlideLastsOneStepAtEveryTempo)
{
    std::string positional60 = "0 0 60 0 0 0 0 0 0 0 }";
    const struct
    {
        const char *how;
        // The tempo message is one below the BPM, so 59 sets 60. At 60 BPM a step is 44100 / 4 =
        // 11025 samples.
        float coarse_message; // 0: loaded
        const char *state;
        long samples;
    } cases[] = {
        {"fresh", 0, "", 5512},
        {"message", 59, "", 11025},
        {"named state", 0, "tempo_coarse 60 }", 11025},
        {"positional state", 0, positional60.c_str(), 11025},
    };
    for (const auto &c : cases)
    {
        Rig r(create_sequencer_cv_s("44100 512 cv"));
        if (c.state[0] != '\0')
            load(r.bench.m, c.state);
        if (c.coarse_message != 0)
            r.set(4, c.coarse_message);
        for (int s = 0; s < 16; ++s)
            r.set(160 + s, s == 1 ? 127 : 0);
        r.set(10004, 1);
        r.set(1, 1);
        r.run(3 * c.samples);
        // Step 1 glides from 0.984375 to -1; the steps after it hold -1.
        EXPECT_EQ(falls(r.recorded[3], 0.9f / (float)c.samples) + 1, c.samples) << c.how;
    }
}

TEST(SongModeSequencers, APositionalTextSetsCoarseAndFineTempo)
{
    std::string text = "0 0 120 5 0 0 0 0 0 0";
    // The text must carry all 32 patterns: four numbers for the pattern itself, then four for each
    // of the 16 steps.
    for (int i = 0; i < 32; ++i)
    {
        text += " 15 15 127 15";
        for (int s = 0; s < 16; ++s)
            text += " 0 0 0 0";
    }
    Rig r(create_sequencer_dg_s("44100 512 dg"));
    load(r.bench.m, text + " }");
    r.run(44100);
    const std::vector<long> rises = r.rises(1);
    // 120.5 BPM: a clock period of 2 x 44100 x 30 / (120.5 x 240) samples.
    EXPECT_NEAR((double)(rises.back() - rises.front()) / (double)(rises.size() - 1), 91.494, 0.01);
    EXPECT_EQ(r.get(5), 5);
}

TEST(SongModeSequencers, TypeDifferencesInMessagesAndReports)
{
    const struct
    {
        t_module *(*create)(const char *);
        int sample_rate_answer; // set_parameter of message 0
        bool song_first;        // 10001 reported before 10000 after a load
        int outputs;
    } cases[] = {
        {create_sequencer_cv_s, 0, false, 4},
        {create_sequencer_dg_s, 1, false, 5},
        {create_sequencer_sg_s, 1, true, 4},
        {create_sequencer, 1, false, 7},
    };
    for (const auto &c : cases)
    {
        Rig r(c.create("44100 512 s"));
        EXPECT_EQ(r.bench.m->num_outputs, c.outputs);
        EXPECT_EQ(r.bench.set(0, MESSAGE_MIDI_FLOAT, 48000.0f), c.sample_rate_answer);
        // Loading even a single setting makes the module report its values, and the order of these
        // reports is what is compared.
        load(r.bench.m, "once 0 }");
        const std::vector<int> ids = r.listener.ids();
        const auto pattern = std::find(ids.begin(), ids.end(), 10000);
        const auto song = std::find(ids.begin(), ids.end(), 10001);
        // Both ids must have been found, or comparing their positions would say nothing about the
        // order.
        ASSERT_NE(pattern, ids.end());
        ASSERT_NE(song, ids.end());
        EXPECT_EQ(song < pattern, c.song_first);
        EXPECT_EQ(ids.back(), 416 + 8); // the song window last
    }
}
