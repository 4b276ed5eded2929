/*
 * Turns the patterns of four sequencer kinds into single text lines of hexadecimal words and back.
 * A writer goes through begin_line for the part common to the four kinds, packs its steps into
 * 32-bit words, and hands the saved flags to end_line. The matching reader takes the same words in
 * the same order through begin_read and read_hex, so a change of packing on one side needs the
 * same change on the other.
 */
#include "modules/control/sequencer_patterns.h"

#include "parameters/parameter_math.h"

#include <iomanip>
#include <istream>
#include <limits>
#include <ostream>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define WORD_SIZE 128 // a word holds at most 127 characters

// These defaults pack into the settings word fff: three step numbers of 15 and the glide bit
// clear.
void seq_pattern_trailer_init(t_pattern_trailer *t)
{
    t->last_step = 15;
    t->next_last_step = 15;
    t->loop_id = SEQ_NO_LOOP_BUTTON;
    t->shuffle_last_step = 15;
    t->glide = 0;
}

// Keeps a step number inside the pattern, so -3 becomes 0; settings_word relies on this to fit
// each number into four bits.
int seq_clamp_step(int step)
{
    return step < 0 ? 0 : (step > SEQ_STEPS - 1 ? SEQ_STEPS - 1 : step);
}

static uint32_t settings_word(const t_pattern_trailer *t)
{
    // Bit 12 holds glide, bits 8 to 11 the last step, 4 to 7 the next last step and 0 to 3 the
    // shuffle last step. Glide on with 7, 15 and 15 gives 17ff.
    return (t->glide != 0 ? 0x1000u : 0u) | (uint32_t)seq_clamp_step(t->last_step) << 8 |
           (uint32_t)seq_clamp_step(t->next_last_step) << 4 |
           (uint32_t)seq_clamp_step(t->shuffle_last_step);
}

// A fraction of a step or a velocity as the byte a word keeps: truncated, in single precision.
static uint32_t scaled_byte(float value, float scale)
{
    // The product has to lie in 0..255, because callers add the result into a packed word and a
    // larger one would carry into the field above.
    return (uint32_t)parameter_math::truncToInt(value * scale);
}

// Writes "p", the loop-button id and the settings word, switching the stream to hexadecimal
// until `seq_end_line` puts its base back.
static std::ios_base::fmtflags begin_line(std::ostream &out, const t_pattern_trailer *t)
{
    // Taken before the switch to hexadecimal, so that end_line can restore what the caller had
    // set.
    const std::ios_base::fmtflags flags = out.flags();
    out << std::hex << std::nouppercase << "p " << (uint32_t)t->loop_id << ' ' << settings_word(t)
        << ' ';
    return flags;
}

static void end_line(std::ostream &out, std::ios_base::fmtflags flags)
{
    out << '\n';
    out.flags(flags);
}

void seq_write_pattern_line(std::ostream &out, const t_seq_pattern *p)
{
    const std::ios_base::fmtflags flags = begin_line(out, &p->trailer);
    uint32_t bits = 0;
    for (int i = 0; i < SEQ_STEPS; ++i)
    {
        const t_seq_step &s = p->steps[i];
        // From the top byte down: note, fine, delay, velocity. Note 60, fine 0, delay 0.5 and
        // velocity 1 give 3c, 00, 40 and 7f, written as 3c00407f.
        const uint32_t word = ((uint32_t)s.note << 24) + ((uint32_t)s.fine << 16) +
                              (scaled_byte(s.delay, 128.0f) << 8) + scaled_byte(s.velocity, 127.0f);
        out << word << ' ';
        // Two bits a step, from the top: step 0 has its gate in bit 31 and its slide in bit 30,
        // step 1 has bits 29 and 28.
        if (s.gate != 0)
            bits |= 1u << (31 - 2 * i);
        if (s.slide != 0)
            bits |= 1u << (30 - 2 * i);
    }
    out << bits << ' ';
    end_line(out, flags);
}

void seq_write_cv_pattern_line(std::ostream &out, const t_cv_pattern *p)
{
    const std::ios_base::fmtflags flags = begin_line(out, &p->trailer);
    for (int k = 0; k < 4; ++k)
    {
        // Four steps share a word, the earliest in the top byte: 1, 2, 3, 4 are written as
        // 1020304. The values are not masked, so each must be within 0..255.
        const int *v = p->steps + 4 * k;
        out << (((uint32_t)v[0] << 24) + ((uint32_t)v[1] << 16) + ((uint32_t)v[2] << 8) +
                (uint32_t)v[3])
            << ' ';
    }
    end_line(out, flags);
}

void seq_write_dg_pattern_line(std::ostream &out, const t_dg_pattern *p)
{
    const std::ios_base::fmtflags flags = begin_line(out, &p->trailer);
    for (int k = 0; k < 8; ++k)
    {
        // A word carries two neighbouring steps, both delays of the even one in the upper half.
        const t_dg_step &a = p->steps[2 * k];
        const t_dg_step &b = p->steps[2 * k + 1];
        out << ((scaled_byte(a.delay_a, 128.0f) << 24) + (scaled_byte(a.delay_b, 128.0f) << 16) +
                (scaled_byte(b.delay_a, 128.0f) << 8) + scaled_byte(b.delay_b, 128.0f))
            << ' ';
    }
    uint32_t bits = 0;
    for (int i = 0; i < SEQ_STEPS; ++i)
    {
        if (p->steps[i].gate_a != 0)
            bits |= 1u << (31 - 2 * i);
        if (p->steps[i].gate_b != 0)
            bits |= 1u << (30 - 2 * i);
    }
    out << bits << ' ';
    end_line(out, flags);
}

void seq_write_sg_pattern_line(std::ostream &out, const t_sg_pattern *p)
{
    const std::ios_base::fmtflags flags = begin_line(out, &p->trailer);
    uint32_t bits = 0;
    // One bit a step with step 0 in bit 15, so gates on steps 0 and 4 alone give 8800.
    for (int i = 0; i < SEQ_STEPS; ++i)
        if (p->steps[i] != 0)
            bits |= 1u << (15 - i);
    out << bits << ' ';
    end_line(out, flags);
}

// The next word as a hexadecimal number (32 bits kept); a word that is not one reads 0.
static uint32_t read_hex(std::istream &in)
{
    char word[WORD_SIZE] = "";
    if (!(in >> std::setw(WORD_SIZE) >> word))
        return 0;
    // The sign is taken off here and applied in 32 bits below, so "-1" reads as ffffffff.
    const char *text = word[0] == '-' || word[0] == '+' ? word + 1 : word;
    const uint32_t v = (uint32_t)strtoull(text, nullptr, 16);
    return word[0] == '-' ? 0u - v : v;
}

// Reads the leading "p" and the trailer's two words; false when the line is not a pattern line
// (then skipped to its end).
static bool begin_read(std::istream &in, t_pattern_trailer *t)
{
    char word[WORD_SIZE] = "";
    in >> std::ws;
    // The width limit keeps the word inside the buffer, terminator included.
    if (!(in >> std::setw(WORD_SIZE) >> word) || strcmp(word, "p") != 0)
    {
        in.ignore(std::numeric_limits<int>::max(), '\n');
        return false;
    }
    t->loop_id = (int)read_hex(in);
    const uint32_t settings = read_hex(in);
    // Glide comes back as 0 or 4096, not 1, so test it only against zero.
    t->glide = (int)(settings & 0x1000u);
    t->last_step = (int)(settings >> 8 & 15u);
    t->next_last_step = (int)(settings >> 4 & 15u);
    t->shuffle_last_step = (int)(settings & 15u);
    return true;
}

void seq_read_pattern_line(std::istream &in, t_seq_pattern *p)
{
    // Filled locally and copied out at the end: a null target still consumes the line's words, and
    // a line that is refused leaves the target unchanged.
    t_seq_pattern read;
    if (!begin_read(in, &read.trailer))
        return;
    for (int i = 0; i < SEQ_STEPS; ++i)
    {
        // Words are read across line ends and read as 0 once the stream runs out, so the count
        // taken here must equal the count written.
        const uint32_t word = read_hex(in);
        read.steps[i].note = (int)(word >> 24);
        read.steps[i].fine = (int)(word >> 16 & 255u);
        // The factor is 1/128, which a float holds exactly: byte 40 gives 0.5 again, while finer
        // detail was cut off on writing.
        read.steps[i].delay = (float)(word >> 8 & 255u) * 0.0078125f;
        read.steps[i].velocity = (float)(word & 255u) * 0.007874016f;
    }
    const uint32_t bits = read_hex(in);
    for (int i = 0; i < SEQ_STEPS; ++i)
    {
        read.steps[i].gate = (int)(bits >> (31 - 2 * i) & 1u);
        read.steps[i].slide = (int)(bits >> (30 - 2 * i) & 1u);
    }
    if (p != nullptr)
        *p = read;
}

void seq_read_cv_pattern_line(std::istream &in, t_cv_pattern *p)
{
    t_cv_pattern read;
    if (!begin_read(in, &read.trailer))
        return;
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t word = read_hex(in);
        // The shift runs 24, 16, 8, 0, undoing the writer's order with the earliest step on top.
        for (int j = 0; j < 4; ++j)
            read.steps[4 * k + j] = (int)(word >> (24 - 8 * j) & 255u);
    }
    if (p != nullptr)
        *p = read;
}

void seq_read_dg_pattern_line(std::istream &in, t_dg_pattern *p)
{
    t_dg_pattern read;
    if (!begin_read(in, &read.trailer))
        return;
    for (int k = 0; k < 8; ++k)
    {
        const uint32_t word = read_hex(in);
        // The top byte needs no mask, since the shift leaves only its eight bits.
        read.steps[2 * k].delay_a = (float)(word >> 24) * 0.0078125f;
        read.steps[2 * k].delay_b = (float)(word >> 16 & 255u) * 0.0078125f;
        read.steps[2 * k + 1].delay_a = (float)(word >> 8 & 255u) * 0.0078125f;
        read.steps[2 * k + 1].delay_b = (float)(word & 255u) * 0.0078125f;
    }
    const uint32_t bits = read_hex(in);
    for (int i = 0; i < SEQ_STEPS; ++i)
    {
        read.steps[i].gate_a = (int)(bits >> (31 - 2 * i) & 1u);
        read.steps[i].gate_b = (int)(bits >> (30 - 2 * i) & 1u);
    }
    if (p != nullptr)
        *p = read;
}

void seq_read_sg_pattern_line(std::istream &in, t_sg_pattern *p)
{
    t_sg_pattern read;
    if (!begin_read(in, &read.trailer))
        return;
    const uint32_t bits = read_hex(in);
    // Bits above 15 are ignored, and each step becomes exactly 0 or 1.
    for (int i = 0; i < SEQ_STEPS; ++i)
        read.steps[i] = (int)(bits >> (15 - i) & 1u);
    if (p != nullptr)
        *p = read;
}
