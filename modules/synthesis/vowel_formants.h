// The vowel filter's formant table: 128 rows by vowel position (0 to 127), each the frequency in
// Hz and the level of three formants. Built once per process from nine segments of 14 rows.
#pragma once

typedef struct t_vowel_formants
{
    float frequency[3]; // F1, F2, F3
    float level[3];     // L1, L2, L3
} t_vowel_formants;

#define VOWEL_FORMANT_ROWS 128

const t_vowel_formants *vowel_formant_table(void);
