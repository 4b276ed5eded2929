/*
 * Drives the step sequencer modules with numbered messages, state text and sample runs, and
 * compares saved text, readings, output edges and listener messages with worked values. A bare
 * ModuleBench serves the text and message tests, while a Rig also keeps the output samples across
 * successive runs, so edge positions count from its first run. Most timing checks rest on one set
 * of numbers: at 44100 Hz and 120 BPM a clock period is 91.875 samples and a step is 60 periods,
 * or 5512.5 samples. Playback begins on the first rising clock edge after the start message (id
 * 1), so the first step lies slightly after the press.
 */
#include "modules/control/creators.h"
#include "modules/control/sequencer.h"
#include "modules/control/sequencer_patterns.h"
#include "tests/modules/control/sequencer_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// 0x40 is 64, the value of each step in a fresh cv pattern. Four steps share a word, so sixteen
// steps fill four words.
const std::string cv_default_words = "40404040 40404040 40404040 40404040 ";

// Part id 10000 yields the pattern line. A nonzero result is recorded as a failure, but the text
// is still returned.
std::string save_part(t_module *m)
{
    std::ostringstream out;
    EXPECT_EQ(m->save_part(m, out, "  ", 10000), 0);
    return out.str();
}

// The text has no closing brace, so tests that load it again append "}" themselves.
std::string save_state(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, "  ");
    return out.str();
}

// The stream dies with this call. A test that checks what stays unread has to call the module's
// load_state on a stream of its own.
void load_state(t_module *m, const std::string &text)
{
    std::istringstream in(text);
    m->load_state(m, in);
}

// Keeps the step numbers in the order heard and drops their sample positions.
std::vector<int> steps_of(const std::vector<std::pair<int, long>> &lights)
{
    std::vector<int> out;
    for (const auto &l : lights)
        out.push_back(l.first);
    return out;
}

} // namespace

TEST(SequencerTexts, PatternLinesPackTheirWordsInLowercaseHex)
{
    ModuleBench cv(create_sequencer_cv("44100 512 cv"));
    EXPECT_EQ(save_part(cv.m), "p 7f fff " + cv_default_words + "\n");
    // The glide flag sits above the three last-step digits: fff becomes 1fff.
    cv.set(10004, MESSAGE_MIDI_INT, 1);
    EXPECT_EQ(save_part(cv.m), "p 7f 1fff " + cv_default_words + "\n");
    cv.set(160, MESSAGE_MIDI_INT, 127);
    cv.set(163, MESSAGE_MIDI_INT, 10);
    // Step 0 takes the top byte of the first word, so 127 shows as 7f there, and step 3's value 10
    // ends the word as 0a.
    EXPECT_EQ(save_part(cv.m), "p 7f 1fff 7f40400a 40404040 40404040 40404040 \n");

    ModuleBench sg(create_sequencer_sg("44100 512 sg"));
    sg.set(96, MESSAGE_MIDI_INT, 1);
    sg.set(111, MESSAGE_MIDI_INT, 1);
    // Sixteen gates fit in one word, one bit per step. Steps 0 and 15 set the two end bits, hence
    // 8001.
    EXPECT_EQ(save_part(sg.m), "p 7f fff 8001 \n");

    ModuleBench dg(create_sequencer_dg("44100 512 dg"));
    dg.set(176, MESSAGE_MIDI_INT, 1);  // gate A of step 0
    dg.set(209, MESSAGE_MIDI_INT, 64); // delay A of step 1
    dg.set(224, MESSAGE_MIDI_INT, 127);
    // Each of the first eight words holds the delays of two steps. From the low byte up, the first
    // reads A0 = 00, A1 = 40, B0 = 7f, B1 = 00. The ninth word holds the gates, with gate A of
    // step 0 in the top bit.
    EXPECT_EQ(save_part(dg.m), "p 7f fff 7f4000 0 0 0 0 0 0 0 80000000 \n");
    EXPECT_EQ(dg.get(208).second.value.i, 0);
    dg.set(208, MESSAGE_MIDI_INT, 127);
    EXPECT_EQ(dg.get(208).second.value.i, 127);

    t_seq_pattern multi;
    for (t_seq_step &s : multi.steps)
        s = {60, 63, 0.7874f, 0.0f, 0, 0};
    // The pattern is declared without an initialiser, so the step loop and this call have to fill
    // it before it is written. This call supplies the 7f and the fff.
    seq_pattern_trailer_init(&multi.trailer);
    std::ostringstream out;
    seq_write_pattern_line(out, &multi);
    std::string expected = "p 7f fff ";
    // 60 is 3c and 63 is 3f; velocity 0.7874 x 127 = 99.9998 truncates to 99, which is 63 in hex.
    for (int i = 0; i < 16; ++i)
        expected += "3c3f0063 ";
    EXPECT_EQ(out.str(), expected + "0 \n");
}

TEST(SequencerTexts, ReadingAndWritingKeepTheStreamsNumberBase)
{
    ModuleBench cv(create_sequencer_cv("44100 512 cv"));
    std::stringstream text;
    text << std::oct;
    EXPECT_EQ(cv.m->save_part(cv.m, text, "  ", 10000), 0);
    // In octal 8 prints as 10. A stream left in hex by the pattern writer would print 8 instead.
    text << 8;
    EXPECT_NE(text.str().find(" \n10"), std::string::npos);
    // The trailing 10 is read after the pattern line: 8 if the stream is still octal, 16 if the
    // loader left it in hex.
    std::istringstream in("p 7f a5f " + cv_default_words + "\n10");
    in >> std::oct;
    EXPECT_EQ(cv.m->load_part(cv.m, in, 10000), 0);
    int after = 0;
    in >> after;
    EXPECT_EQ(after, 8);
    // a5f: last step 10, next last step 5, shuffle last step 15.
    EXPECT_EQ(cv.get(122).second.value.i, 1);
    EXPECT_EQ(save_part(cv.m), "p 7f a5f " + cv_default_words + "\n");
}

TEST(SequencerTexts, VelocitiesTruncateInSinglePrecision)
{
    // These values fall just under a whole number when scaled to a float and back, so 9 is written
    // as 8. Doubling changes only a float's exponent, which is why they form two chains: 9, 18,
    // 36, 72 and 13, 26, 52, 104.
    const std::vector<int> one_lower = {9, 13, 18, 26, 36, 52, 72, 104};
    for (int v = 0; v <= 127; ++v)
    {
        t_seq_pattern p{};
        seq_pattern_trailer_init(&p.trailer);
        p.steps[0].velocity = (float)v * 0.007874016f;
        std::ostringstream out;
        seq_write_pattern_line(out, &p);
        std::istringstream words(out.str());
        std::string word;
        // The fourth word is step 0, after "p" and the two header words; its lowest byte is the
        // velocity.
        words >> word >> word >> word >> word;
        const int written = (int)(std::stoul(word, nullptr, 16) & 255u);
        const bool lower = std::find(one_lower.begin(), one_lower.end(), v) != one_lower.end();
        EXPECT_EQ(written, lower ? v - 1 : v) << v;
    }
}

TEST(SequencerTexts, StateTextRoundTripsAndThePositionalFormReadsTheSameState)
{
    ModuleBench a(create_sequencer_sg("44100 512 sg"));
    // Id 4 carries the whole tempo minus one, so 99 is saved as 100.
    a.set(4, MESSAGE_MIDI_INT, 99); // coarse 100
    a.set(5, MESSAGE_MIDI_INT, 5);
    // Swing 127 is stored as 0.5, the value the positional text below spells out.
    a.set(6, MESSAGE_MIDI_INT, 127);
    a.set(14, MESSAGE_MIDI_INT, 1);
    a.set(7, MESSAGE_MIDI_INT, 2);
    a.set(10000, MESSAGE_MIDI_INT, 3);
    a.set(96, MESSAGE_MIDI_INT, 1);
    a.set(111, MESSAGE_MIDI_INT, 1);
    const std::string text = save_state(a.m);
    EXPECT_NE(text.find("  tempo_coarse      100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  patterns          32\n"), std::string::npos);
    ModuleBench b(create_sequencer_sg("44100 512 sg"));
    load_state(b.m, text + "}");
    EXPECT_EQ(save_state(b.m), text);

    // Same state as above without names: tempo 100 and 5, swing 0.5, play mode 2, pattern 3 twice,
    // once 1. The order is fixed, since nothing else tells the fields apart.
    std::string positional = "0 0 100 5 0.5 2 3 3 1 ";
    for (int i = 0; i < 32; ++i)
    {
        // Here the pattern header is decimal, and 127 matches the 7f of a "p" line. The sixteen
        // gates follow, set only for steps 0 and 15 of pattern 3.
        positional += "15 15 127 15 ";
        for (int s = 0; s < 16; ++s)
            positional += i == 3 && (s == 0 || s == 15) ? "1 " : "0 ";
    }
    ModuleBench c(create_sequencer_sg("44100 512 sg"));
    load_state(c.m, positional + "}");
    EXPECT_EQ(save_state(c.m), text);

    ModuleBench cv(create_sequencer_cv("44100 512 cv"));
    cv.set(10004, MESSAGE_MIDI_INT, 1);
    cv.set(161, MESSAGE_MIDI_INT, 3);
    cv.set(4, MESSAGE_MIDI_INT, 59);
    const std::string cv_text = save_state(cv.m);
    ModuleBench cv2(create_sequencer_cv("44100 512 cv"));
    load_state(cv2.m, cv_text + "}");
    EXPECT_EQ(save_state(cv2.m), cv_text);
}

// A half period is 44100 / 960 = 45.9375 samples. Whole-sample gaps can only average that if the
// remainder is carried: one gap of 45 for every fifteen of 46. Dropping the remainder would make
// the clock drift.
TEST(SequencerEngine, InternalClockKeepsItsFractionAcrossHalfPeriods)
{
    Rig r(create_sequencer_sg("44100 512 sg"));
    r.run(44100);
    const std::vector<long> rises = r.rises(1);
    std::vector<long> changes;
    const std::vector<float> &clock = r.recorded[0];
    long last = -1;
    int n45 = 0, n46 = 0;
    // The sample before the first counts as 0, so a clock that began high would show as a change
    // at index 0.
    for (size_t i = 0; i < clock.size(); ++i)
        if (clock[i] != (i == 0 ? 0.0f : clock[i - 1]))
        {
            const long gap = (long)i + 1 - last - 1;
            if (last >= 0)
                (gap == 45 ? n45 : n46) += 1;
            EXPECT_TRUE(last < 0 || gap == 45 || gap == 46) << gap;
            last = (long)i;
        }
    EXPECT_EQ(clock[45], 1.0f); // the first change after 46 samples
    EXPECT_EQ(clock[44], 0.0f);
    // 46 - 1/16 = 45.9375, so one gap in sixteen is the short one.
    EXPECT_NEAR((double)n45 / (double)(n45 + n46), 1.0 / 16.0, 0.005);
    EXPECT_NEAR((double)(rises.back() - rises.front()) / (double)(rises.size() - 1), 91.875, 0.01);
}

TEST(SequencerEngine, PlayModesVisitTheirSteps)
{
    const struct
    {
        int mode;
        std::vector<int> steps; // first steps heard from a fresh start over last step 3
    } cases[] = {
        {0, {1, 2, 3, 0, 1, 2, 3, 0, 1}},
        {1, {2, 1, 0, 3, 2, 1, 0, 3}}, // the pass starts on 3, the first advance leaves it
        {2, {1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3}},
    };
    for (const auto &c : cases)
    {
        Rig r(create_sequencer_cv("44100 512 cv"));
        // Loop buttons start at id 112, so 112 + 3 makes step 3 the last.
        r.bench.set(115, MESSAGE_MIDI_INT, 1); // last step 3
        r.bench.set(7, MESSAGE_MIDI_INT, (float)c.mode);
        r.bench.set(1, MESSAGE_MIDI_INT, 1);
        // One step more than the list needs, which leaves room for the wait before the first clock
        // edge.
        r.run((long)(5512.5 * (double)(c.steps.size() + 1)));
        std::vector<int> heard = steps_of(r.listener.lights(144, 159, 1));
        // Cuts off surplus steps. A run that is too short gets padded with 0, and since no list
        // ends in 0 the comparison still fails.
        heard.resize(c.steps.size());
        EXPECT_EQ(heard, c.steps) << c.mode;
    }
}

TEST(SequencerEngine, StepsLastAnEighthOfASecondAndRandomOrdersStayInsideThePattern)
{
    Rig r(create_sequencer_cv("44100 512 cv"));
    r.bench.set(1, MESSAGE_MIDI_INT, 1);
    // Sixteen steps take 88200 samples; the extra 200 cover the wait for the first edge, so the
    // seventeenth light is heard too.
    r.run(44100 * 2 + 200);
    const auto lights = r.listener.lights(144, 159, 1);
    ASSERT_GE(lights.size(), 17u);
    EXPECT_NEAR((double)(lights[16].second - lights[0].second) / 16.0, 5512.5, 0.1);

    for (int mode : {3, 4})
    {
        Rig rnd(create_sequencer_cv("44100 512 cv"));
        rnd.bench.set(114, MESSAGE_MIDI_INT, 1); // last step 2
        rnd.bench.set(7, MESSAGE_MIDI_INT, (float)mode);
        rnd.bench.set(1, MESSAGE_MIDI_INT, 1);
        // Three seconds hold about 24 steps, which leaves a margin over the 20 asked for.
        rnd.run(44100 * 3);
        const auto heard = steps_of(rnd.listener.lights(144, 159, 1));
        EXPECT_GE(heard.size(), 20u);
        for (int s : heard)
            EXPECT_LE(s, 2) << mode;
    }
}

TEST(SequencerEngine, PlayWaitsForARisingClockEdge)
{
    Rig r(create_sequencer_sg("44100 512 sg"));
    // The clock rises at sample 45 and falls at about 91, so a stop after 50 samples lands in the
    // high half.
    r.run(50);
    ASSERT_EQ(r.recorded[0].back(), 1.0f); // the clock is high
    r.bench.set(1, MESSAGE_MIDI_INT, 1);
    r.run(200);
    const std::vector<long> runs = r.rises(2);
    const std::vector<long> clocks = r.rises(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], clocks[1]); // the edge after the press, not the one before
    EXPECT_GT(runs[0], 50);
}

TEST(SequencerEngine, OnceStopsAfterOnePassWithAResetPulse)
{
    Rig r(create_sequencer_sg("44100 512 sg"));
    r.bench.set(14, MESSAGE_MIDI_INT, 1);
    r.bench.set(1, MESSAGE_MIDI_INT, 1);
    // Four seconds is twice the length of a pass, so a second pass or a second reset pulse would
    // show up.
    r.run(44100 * 4);
    // From a fresh start steps 1..15 then 0 play; the pass ends on the wrap.
    EXPECT_EQ(r.rises(3).size(), 1u);
    const std::vector<float> &run = r.recorded[1];
    EXPECT_EQ(run.back(), 0.0f);
    const long reset_at = r.rises(3)[0];
    // The wrap comes fifteen steps after the first one heard; the tolerance covers the wait for
    // the clock edge.
    EXPECT_NEAR((double)reset_at, 15.0 * 5512.5, 200.0);
}

TEST(SequencerEngine, SwingDelaysOddStepsByHalfAStep)
{
    Rig r(create_sequencer_sg("44100 512 sg"));
    for (int s : {1, 3, 6})
        r.bench.set(96 + s, MESSAGE_MIDI_INT, 1);
    r.bench.set(6, MESSAGE_MIDI_INT, 127);
    EXPECT_EQ(r.bench.get(6).second.value.i, 127);
    r.bench.set(1, MESSAGE_MIDI_INT, 1);
    r.run(44100);
    const std::vector<long> gates = r.rises(4);
    ASSERT_GE(gates.size(), 3u);
    // Steps 1 and 3 fire at pulse 30, step 6 at pulse 0.
    EXPECT_NEAR((double)(gates[1] - gates[0]), 120 * 91.875, 2.0);
    // Steps 3 and 6 lie 180 pulses apart, but only step 3 is delayed by 30, which leaves 150.
    EXPECT_NEAR((double)(gates[2] - gates[1]), 150 * 91.875, 2.0);
}

TEST(SequencerCv, GlidesOverOneStepTowardsTheNextStepNumber)
{
    Rig r(create_sequencer_cv("44100 512 cv"));
    EXPECT_EQ(r.bench.m->num_outputs, 5);
    r.bench.set(10004, MESSAGE_MIDI_INT, 1);
    // A value v comes out as v / 64 - 1: 127 gives 0.984375, 64 gives 0 and 0 gives -1.
    r.bench.set(161, MESSAGE_MIDI_INT, 127); // the first start plays step 1
    r.bench.set(162, MESSAGE_MIDI_INT, 0);
    r.bench.set(1, MESSAGE_MIDI_INT, 1);
    r.run(20000);
    const std::vector<float> &cv = r.recorded[3];
    size_t start = 0;
    // Finds the start of step 1. The output stays below 0.5 until then, because the other steps
    // hold 64 or 0.
    while (start < cv.size() && cv[start] < 0.5f)
        ++start;
    ASSERT_LT(start, cv.size());
    EXPECT_NEAR(cv[start], 0.984375f, 0.001f);
    // 2756 samples is half a step, where a straight glide has reached the mean of its two ends;
    // 5511 is the end of the step.
    EXPECT_NEAR(cv[start + 2756], (0.984375f - 1.0f) / 2.0f, 0.002f);
    EXPECT_NEAR(cv[start + 5511], -1.0f, 0.001f);

    // Last step 3: step 3 still glides towards step 4's value.
    Rig loop(create_sequencer_cv("44100 512 cv"));
    loop.bench.set(10004, MESSAGE_MIDI_INT, 1);
    loop.bench.set(115, MESSAGE_MIDI_INT, 1);
    loop.bench.set(163, MESSAGE_MIDI_INT, 0);
    loop.bench.set(164, MESSAGE_MIDI_INT, 127);
    loop.bench.set(1, MESSAGE_MIDI_INT, 1);
    // Long enough for steps 1, 2 and 3 to finish. With the other steps at 0 or below, only a glide
    // towards step 4 can come near 0.98.
    loop.run(5512 * 4);
    float highest = -2.0f;
    for (float v : loop.recorded[3])
        highest = std::max(highest, v);
    EXPECT_GT(highest, 0.97f);
}

TEST(SequencerCv, SampleRateMessageSetsTheClock)
{
    Rig r(create_sequencer_cv("44100 512 cv"));
    r.bench.set(0, MESSAGE_MIDI_FLOAT, 48000.0f);
    r.run(1000);
    const std::vector<long> rises = r.rises(1);
    ASSERT_GE(rises.size(), 3u);
    // 48000 / 960 is exactly 50, so the gaps don't alternate as they do at 44100 Hz.
    EXPECT_EQ(rises[2] - rises[1], 100); // half period 50
    EXPECT_EQ(r.bench.set(0, MESSAGE_MIDI_FLOAT, 44100.0f), 0);
    ModuleBench dg(create_sequencer_dg("44100 512 dg"));
    // The dg module doesn't take this message and answers 1, where cv answers 0.
    EXPECT_EQ(dg.set(0, MESSAGE_MIDI_FLOAT, 48000.0f), 1);
}

TEST(SequencerDg, GatesFireAtTheirDelaysAndSwingSilencesLateOnes)
{
    for (const bool swing : {false, true})
    {
        Rig r(create_sequencer_dg("44100 512 dg"));
        EXPECT_EQ(r.bench.m->num_outputs, 5);
        for (int s = 0; s < 16; ++s)
        {
            r.bench.set(176 + s, MESSAGE_MIDI_INT, 1);
            r.bench.set(192 + s, MESSAGE_MIDI_INT, 1);
            r.bench.set(224 + s, MESSAGE_MIDI_INT, 64); // delay B 0.5
        }
        if (swing)
            r.bench.set(6, MESSAGE_MIDI_INT, 127);
        r.bench.set(1, MESSAGE_MIDI_INT, 1);
        // 22050 samples end shortly before a fifth step would begin, so the gate counts below are
        // exact.
        r.run(22050); // steps 1..4
        const std::vector<long> a = r.rises(4), b = r.rises(5);
        if (!swing)
        {
            ASSERT_EQ(a.size(), 4u);
            ASSERT_EQ(b.size(), 4u);
            // Delay 64 is half a step, 30 of its 60 pulses.
            EXPECT_NEAR((double)(b[1] - a[1]), 30 * 91.875, 2.0);
        }
        else
        {
            // A of step 1 at pulse 30 runs into step 2's; B of the odd steps would fire at
            // pulse 60 and stays silent.
            ASSERT_EQ(a.size(), 2u);
            ASSERT_EQ(b.size(), 2u);
            // Step 1's A fires at pulse 30 and the first B heard is step 2's, also at pulse 30:
            // one whole step apart.
            EXPECT_NEAR((double)(b[0] - a[0]), 60 * 91.875, 2.0);
        }
    }
}

TEST(SequencerSg, AnswersNoLoopButtons)
{
    ModuleBench sg(create_sequencer_sg("44100 512 sg"));
    EXPECT_EQ(sg.m->num_outputs, 4);
    for (int id = 112; id < 128; ++id)
    {
        // Ids 112 to 127 are the loop buttons on the cv module; here both set and get answer 1.
        EXPECT_EQ(sg.set(id, MESSAGE_MIDI_INT, 1), 1);
        EXPECT_EQ(sg.get(id).first, 1);
    }
    ModuleBench cv(create_sequencer_cv("44100 512 cv"));
    EXPECT_EQ(cv.get(127).second.value.i, 1); // last step 15
}

TEST(SequencerBadInput, OutOfRangeIndicesNeverLeaveThePatterns)
{
    ModuleBench cv(create_sequencer_cv("44100 512 cv"));
    // Patterns run from 0 to 31. Values past either end, too large for an int or not a number have
    // to leave the selection at 0.
    for (float pattern : {32.0f, 33.0f, -1.0f, 1e10f, NAN})
    {
        cv.set(10000, MESSAGE_MIDI_FLOAT, pattern);
        EXPECT_EQ(cv.get(10000).second.value.i, 0) << pattern;
    }
    cv.set(160, MESSAGE_MIDI_FLOAT, 1e10f); // saturates
    EXPECT_EQ(cv.get(160).second.value.i, 2147483647);

    const struct
    {
        const char *text;
        // Indices are held to a limit, while nan and inf leave the defaults of 120 and 0 in place.
        const char *expect; // a line of the state written after loading
    } cases[] = {
        {"current_pattern 99 get_pattern 40 }", "current_pattern   32\n"},
        {"current_pattern 99 get_pattern 40 }", "get_pattern       31\n"},
        {"tempo_coarse nan swing inf }", "tempo_coarse      120\n"},
        {"tempo_coarse nan swing inf }", "swing             0\n"},
        {"tempo_coarse 120", "tempo_coarse      120\n"}, // ends without its brace
    };
    for (const auto &c : cases)
    {
        ModuleBench sg(create_sequencer_sg("44100 512 sg"));
        load_state(sg.m, c.text);
        EXPECT_NE(save_state(sg.m).find(c.expect), std::string::npos) << c.text;
        // Runs a block as well, so the loaded indices pass through processing and not just through
        // the text writer.
        sg.process(512);
    }
}

TEST(SequencerBadInput, ExtraPatternLinesAreDropped)
{
    std::string text = "patterns 40\n";
    for (int i = 0; i < 40; ++i)
        text += i == 31 ? "p 7f fff 1 \n" : (i == 39 ? "p 7f fff 2 \n" : "p 7f fff 0 \n");
    text += "once 1 }";
    ModuleBench sg(create_sequencer_sg("44100 512 sg"));
    load_state(sg.m, text);
    const std::string saved = save_state(sg.m);
    // "once" follows the surplus lines, so it is only read if they were consumed and not taken for
    // the end of the block.
    EXPECT_NE(saved.find("once              1\n"), std::string::npos);
    EXPECT_NE(saved.find("p 7f fff 1 \n"), std::string::npos);
    EXPECT_EQ(saved.find("p 7f fff 2 \n"), std::string::npos);

    // A count above the lines there are ends at the block's brace, not past it.
    std::istringstream in("patterns 5\np 7f fff 1 \n}\nnext {\n");
    ModuleBench short_block(create_sequencer_sg("44100 512 sg"));
    short_block.m->load_state(short_block.m, in);
    std::string after;
    in >> after;
    EXPECT_EQ(after, "next");
}

TEST(SequencerBadInput, PositionalLastStepsOutsideThePatternAreClamped)
{
    // RDM2 draws modulo (last step + 1): a last step of -1 would divide by zero.
    for (const char *last : {"-1", "40"})
    {
        // The sixth field, 4, picks the random mode. No start message is sent, so the gates heard
        // come from the run state in this text.
        std::string text = "1 0 120 0 0 4 0 0 0 ";
        for (int i = 0; i < 32; ++i)
        {
            text += std::string(last) + " " + last + " 127 " + last + " ";
            for (int s = 0; s < 16; ++s)
                text += "1 ";
        }
        Rig r(create_sequencer_sg("44100 512 sg"));
        load_state(r.bench.m, text + "}");
        r.run(20000);
        EXPECT_FALSE(r.rises(4).empty()) << last;
        // -1 becomes 0 in all three last-step digits and 40 becomes 15. All gates are on, so " 0 "
        // can't come from the gate word, and the spaces keep " fff " from matching ffff.
        EXPECT_NE(save_part(r.bench.m).find(std::string(last) == "-1" ? " 0 " : " fff "),
                  std::string::npos);
    }
    ModuleBench truncated(create_sequencer_sg("44100 512 sg"));
    load_state(truncated.m, "1 0 120 0 0 4 0 0 0 15 15"); // ends early: the read stops
    truncated.process(512);
}

TEST(SequencerBadInput, TempoIsHeldToOneBeatPerMinute)
{
    Rig r(create_sequencer_cv("44100 512 cv"));
    r.bench.set(10004, MESSAGE_MIDI_INT, 1);
    r.bench.set(161, MESSAGE_MIDI_INT, 0);
    // The reading keeps the raw -2 even though the clock runs at 1 BPM.
    r.bench.set(4, MESSAGE_MIDI_INT, -2); // coarse -1
    EXPECT_EQ(r.bench.get(4).second.value.i, -2);
    r.bench.set(1, MESSAGE_MIDI_INT, 1);
    r.run(12000);
    // At 1 BPM a half period lasts 5512.5 samples.
    const std::vector<long> rises = r.rises(1);
    // The clock rises at about 5512 and falls at about 11025; the next rise would come after the
    // 12000 samples run here.
    ASSERT_EQ(rises.size(), 1u);
    EXPECT_NEAR((double)rises[0], 5512.5, 1.0);
    for (float v : r.recorded[3])
        ASSERT_TRUE(std::isfinite(v) && v >= -1.0f && v <= 1.0f);
}

TEST(SequencerReports, GoOnlyThroughTheListenerOfASavedModule)
{
    ModuleBench cv(create_sequencer_cv("44100 512 cv"));
    RecordingListener listener;
    // Setting the listener alone isn't enough: the pattern change and the load below stay silent
    // until the module is marked as saved.
    cv.m->listener = &listener;
    cv.set(10000, MESSAGE_MIDI_INT, 2);
    load_state(cv.m, "once 1 }");
    EXPECT_TRUE(listener.messages.empty());
    module_set_saved(cv.m, 1);
    cv.set(10000, MESSAGE_MIDI_INT, 3);
    const std::vector<int> ids = listener.ids();
    // 16 values + 16 loop buttons + 16 play lights + 1 glide flag = 49.
    ASSERT_EQ(ids.size(), 49u); // values, loop buttons, play lights and the glide flag
    EXPECT_EQ(ids.front(), 160);
    EXPECT_EQ(ids.back(), 10004);
    // A saved module without a listener still has to accept messages and state text.
    cv.m->listener = nullptr;
    cv.set(10000, MESSAGE_MIDI_INT, 4);
    load_state(cv.m, "once 1 }");
}

TEST(MultiSequencer, FreshRecordSavesTempoAndThirtyTwoPatternsOfNote60)
{
    ModuleBench seq(create_sequencer("44100 512 multi"));
    ASSERT_NE(seq.m, nullptr);
    EXPECT_EQ(seq.m->num_outputs, 7);
    const std::string text = save_state(seq.m);
    // rfind from position 0 can only match at the start, so this checks that the text opens with
    // pitch_display.
    EXPECT_EQ(text.rfind("  pitch_display     0\n", 0), 0u) << text;
    EXPECT_NE(text.find("  tempo_coarse      120\n"), std::string::npos);
    std::string line = "p 7f fff ";
    for (int i = 0; i < 16; ++i)
        line += "3c3f0063 ";
    line += "0 \n";
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    // A fresh record repeats the same line for each of its 32 patterns.
    EXPECT_EQ(count, 32u);
    EXPECT_NE(text.find("  songs             8\n0 0 0 0 0 0 0 0 \n"), std::string::npos);
}

TEST(MultiSequencer, NotifyPartParametersAsksForEveryStepsMessages)
{
    ModuleBench seq(create_sequencer("44100 512 multi"));
    RecordingListener listener;
    seq.m->listener = &listener;
    sequencer_notify_part_parameters(seq.m); // not saved: nothing
    EXPECT_TRUE(listener.messages.empty());
    struct Asked : RecordingListener
    {
        // Collects the ids asked for, which this call delivers apart from the ordinary messages.
        void writeQueryResult(t_module *, int id) override { asked.push_back(id); }
        std::vector<int> asked;
    } asked;
    attach_listener(seq.m, &asked);
    sequencer_notify_part_parameters(seq.m);
    std::vector<int> expected;
    // The order counts: all six ids of step 0 come first (16, 32, 48, 80, 96, 112), then those of
    // step 1, 96 requests in all.
    for (int s = 0; s < 16; ++s)
        for (int id : {16, 32, 48, 80, 96, 112})
            expected.push_back(id + s);
    EXPECT_EQ(asked.asked, expected);
}
