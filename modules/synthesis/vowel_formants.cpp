/*
 * Expands nine segments into the row table on the first request; later requests return the same
 * finished array.
 */
#include "modules/synthesis/vowel_formants.h"

#include <mutex>

namespace
{
struct Segment
{
    float frequency[3];
    float step[3]; // Hz per row
    float level[3];
};

// Starting at rows 1, 15, 29 ... 113; each level glides to the next segment's start.
const Segment segments[9] = {
    {{270, 2290, 3010}, {8, -22, -33}, {0.63f, 0.063f, 0.05f}},
    {{390, 1990, 2550}, {10, -11, -5}, {0.71f, 0.071f, 0.045f}},
    {{530, 1840, 2480}, {8, -9, -5}, {0.79f, 0.14f, 0.063f}},
    {{650, 1720, 2410}, {0, -45, 2}, {0.89f, 0.25f, 0.089f}},
    {{660, 1090, 2440}, {-7, -18, -3}, {0.89f, 0.56f, 0.04f}},
    {{570, 840, 2410}, {-10, 12, -13}, {1.0f, 0.45f, 0.02f}},
    {{440, 1020, 2240}, {-10, -11, 0}, {0.89f, 0.25f, 0.02f}},
    {{300, 870, 2240}, {24, 22, 10}, {0.71f, 0.11f, 0.0071f}},
    {{640, 1190, 2390}, {-11, 11, -58}, {0.89f, 0.89f, 0.045f}},
};
const float levelsAfterLastSegment[3] = {0.56f, 0.18f, 0.1f};
const int rowsPerSegment = 14;

t_vowel_formants table[VOWEL_FORMANT_ROWS];
std::once_flag tableOnce;

void build_table()
{
    for (int s = 0; s < 9; ++s)
    {
        const Segment &segment = segments[s];
        // A segment's level slope needs the start of the one after it; the ninth takes the extra
        // row of levels instead.
        const float *next = s + 1 < 9 ? segments[s + 1].level : levelsAfterLastSegment;
        for (int j = 0; j < rowsPerSegment; ++j)
        {
            // Segments fill rows 1 to 126: s = 2, j = 3 lands on row 1 + 28 + 3 = 32, with F1 at
            // 530 + 3 x 8 = 554 Hz.
            t_vowel_formants &row = table[1 + s * rowsPerSegment + j];
            for (int k = 0; k < 3; ++k)
            {
                row.frequency[k] = segment.frequency[k] + (float)j * segment.step[k];
                const float levelStep = (next[k] - segment.level[k]) / (float)rowsPerSegment;
                row.level[k] = segment.level[k] + (float)j * levelStep;
            }
        }
    }
    // Rows 0 and 127 repeat their neighbours, so they can be filled only after the loop.
    table[0] = table[1];
    table[VOWEL_FORMANT_ROWS - 1] = table[VOWEL_FORMANT_ROWS - 2];
}
} // namespace

const t_vowel_formants *vowel_formant_table(void)
{
    // Threads that arrive during the first build wait here until it is complete, so none reads a
    // half-filled table.
    std::call_once(tableOnce, build_table);
    return table;
}
