// Patterns of the step sequencers: the four step layouts, the trailer every pattern ends with,
// and the pattern lines of the state and part texts (lowercase hexadecimal words).
#pragma once

#include <iosfwd>

#define SEQ_STEPS          16
#define SEQ_PATTERNS       33 // 32 that the texts carry and the silent spare
#define SEQ_SPARE_PATTERN  32 // plays, is never written
#define SEQ_TEXT_PATTERNS  32
#define SEQ_NO_LOOP_BUTTON 127

typedef struct t_pattern_trailer
{
    int last_step;         // 0..15, in force
    int next_last_step;    // taken at the end of each pass
    int loop_id;           // message id of the lit loop button, 127 for none
    int shuffle_last_step; // last step the random order was drawn for
    int glide;             // CV types: nonzero glides to the next step's value
} t_pattern_trailer;

typedef struct t_seq_step
{
    int note;
    int fine;
    float velocity;
    float delay;
    int gate;
    int slide;
} t_seq_step;

typedef struct t_seq_pattern
{
    t_seq_step steps[SEQ_STEPS];
    t_pattern_trailer trailer;
} t_seq_pattern;

typedef struct t_cv_pattern
{
    int steps[SEQ_STEPS];
    t_pattern_trailer trailer;
} t_cv_pattern;

typedef struct t_dg_step
{
    int gate_a;
    int gate_b;
    float delay_a;
    float delay_b;
} t_dg_step;

typedef struct t_dg_pattern
{
    t_dg_step steps[SEQ_STEPS];
    t_pattern_trailer trailer;
} t_dg_pattern;

typedef struct t_sg_pattern
{
    int steps[SEQ_STEPS];
    t_pattern_trailer trailer;
} t_sg_pattern;

void seq_pattern_trailer_init(t_pattern_trailer *t);
// Keeps the step indices inside the pattern.
int seq_clamp_step(int step);

// One line each: "p", the loop-button id, the settings word, the layout's words, a blank after
// every field, then the line end. The stream's number base is left as it was.
void seq_write_pattern_line(std::ostream &out, const t_seq_pattern *p);
void seq_write_cv_pattern_line(std::ostream &out, const t_cv_pattern *p);
void seq_write_dg_pattern_line(std::ostream &out, const t_dg_pattern *p);
void seq_write_sg_pattern_line(std::ostream &out, const t_sg_pattern *p);

// A line that does not start with the word "p" is skipped to its end and leaves the pattern (or
// null, which only consumes the line) as it was.
void seq_read_pattern_line(std::istream &in, t_seq_pattern *p);
void seq_read_cv_pattern_line(std::istream &in, t_cv_pattern *p);
void seq_read_dg_pattern_line(std::istream &in, t_dg_pattern *p);
void seq_read_sg_pattern_line(std::istream &in, t_sg_pattern *p);
