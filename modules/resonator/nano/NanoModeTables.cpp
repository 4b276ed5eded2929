/*
 * Computes the frequency ratios and sampled shapes of six kinds of mode and serves them as shared
 * static tables. nanoModeTable is the way in: its first call runs the builders, later ones only
 * pick a row by kind. The membrane and plate kinds generate more candidates than needed, sort them
 * by frequency and keep shapes for the lowest. The resonator holds pointers into these arrays, so
 * they must not be rewritten once in use.
 */
#include "modules/resonator/nano/NanoModeTables.h"

#include "modules/dsp/bessel.h"

#include <algorithm>
#include <math.h>
#include <mutex>

namespace
{
constexpr float PI = 3.1415927f;
constexpr int SINE_POSITIONS = 73;
constexpr int GRID_POSITIONS = 15;
constexpr int GRID_CELLS = GRID_POSITIONS * GRID_POSITIONS;
constexpr int RECT_CANDIDATES = 80;
constexpr int MEMBRANE_POSITIONS = 92;
constexpr int MEMBRANE_CANDIDATES = 121;
constexpr int ZERO_ORDERS = 20;
constexpr int ZEROS_PER_ORDER = 20;

float harmonicRatios[NANO_MODE_COUNT];
float harmonicShapes[NANO_MODE_COUNT * SINE_POSITIONS];
float barRatios[NANO_MODE_COUNT];
float barShapes[NANO_MODE_COUNT * SINE_POSITIONS];
float tunedBarRatios[NANO_MODE_COUNT];
float tunedBarShapes[NANO_MODE_COUNT * SINE_POSITIONS];
float circularRatios[MEMBRANE_CANDIDATES];
float circularShapes[NANO_MODE_COUNT * MEMBRANE_POSITIONS];
float rectMembraneRatios[RECT_CANDIDATES];
float rectMembraneShapes[NANO_MODE_COUNT * GRID_CELLS];
float rectPlateRatios[RECT_CANDIDATES];
float rectPlateShapes[NANO_MODE_COUNT * GRID_CELLS];

std::once_flag tablesOnce;

// nanoModeTable indexes this by kind, so the order of the rows is what gives each kind its
// meaning.
NanoModeTable tables[NANO_MODE_KIND_COUNT] = {
    {harmonicRatios, NANO_MODE_COUNT, harmonicShapes, SINE_POSITIONS, SINE_POSITIONS, false},
    {barRatios, NANO_MODE_COUNT, barShapes, SINE_POSITIONS, SINE_POSITIONS, false},
    {tunedBarRatios, NANO_MODE_COUNT, tunedBarShapes, SINE_POSITIONS, SINE_POSITIONS, false},
    {circularRatios, MEMBRANE_CANDIDATES, circularShapes, MEMBRANE_POSITIONS, MEMBRANE_POSITIONS,
     false},
    {rectMembraneRatios, RECT_CANDIDATES, rectMembraneShapes, GRID_CELLS, GRID_POSITIONS, true},
    {rectPlateRatios, RECT_CANDIDATES, rectPlateShapes, GRID_CELLS, GRID_POSITIONS, true},
};

// Row k holds sin(m (k + 1) pi / 72), m = 0..72, the argument as the integer m (k + 1) times pi
// / 72.
void fillSineRows(float *shapes)
{
    for (int k = 0; k < NANO_MODE_COUNT; ++k)
        for (int m = 0; m < SINE_POSITIONS; ++m)
            shapes[k * SINE_POSITIONS + m] = sinf((float)(m * (k + 1)) * 0.043633234f);
}

// The frequency of a bar goes with its root squared: 7.853 gives 61.67 / 22.3729, about 2.76.
void fillBarRatios(float *ratios, const float *roots)
{
    for (int k = 0; k < NANO_MODE_COUNT; ++k)
        ratios[k] = roots[k] * roots[k] / 22.3729f; // 4.73 squared
}

// Keeps a mode's indices beside its sort key, because the shapes are built from them after
// sorting.
struct RankedMode
{
    float value;
    int first;  // i of a grid pair, order n of a membrane zero
    int second; // j of a grid pair
};

// Stable, so modes of equal value keep the order in which they were generated.
void sortAscending(RankedMode *modes, int count)
{
    std::stable_sort(modes, modes + count,
                     [](const RankedMode &a, const RankedMode &b) { return a.value < b.value; });
}

void buildRectangularTable(float *ratios, float *shapes, bool plate)
{
    RankedMode modes[RECT_CANDIDATES];
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 8; ++j)
        {
            // Mode (1, 1) gives 1 + 1.69 = 2.69, which both scalings bring to about 1; mode (2, 1)
            // gives 5.69, so 2.12 for the plate and 1.45 for the membrane.
            const float squared = (float)(i * i) + (1.3f * (float)j) * (1.3f * (float)j);
            const float value = plate ? squared / 2.69f : sqrtf(squared) * 0.60971075f;
            modes[(i - 1) * 8 + (j - 1)] = {value, i, j};
        }
    sortAscending(modes, RECT_CANDIDATES);
    for (int k = 0; k < RECT_CANDIDATES; ++k)
        ratios[k] = modes[k].value;
    for (int k = 0; k < NANO_MODE_COUNT; ++k)
    {
        // The factor is pi / 14, so the shape is zero, up to rounding, at both edges; j runs over
        // rows and i over columns.
        const float rowStep = (float)modes[k].second * 0.22439949f;
        const float columnStep = (float)modes[k].first * 0.22439949f;
        for (int r = 0; r < GRID_POSITIONS; ++r)
            for (int c = 0; c < GRID_POSITIONS; ++c)
                shapes[k * GRID_CELLS + r * GRID_POSITIONS + c] =
                    sinf((float)r * rowStep) * sinf((float)c * columnStep);
    }
}

void buildAllTables()
{
    for (int k = 0; k < NANO_MODE_COUNT; ++k)
        harmonicRatios[k] = (float)(k + 1);
    fillSineRows(harmonicShapes);
    build_bar_mode_table();
    build_marimba_mode_table();
    build_circular_membrane_mode_table();
    build_rect_membrane_mode_table();
    build_rect_plate_mode_table();
}
} // namespace

// Out-of-range arguments are clamped to orders 0..19 and, counting from 1, zeros 1..20.
float nanoBesselZero(int n, int s)
{
    return bessel_zero(std::clamp(n, 0, ZERO_ORDERS - 1), std::clamp(s, 1, ZEROS_PER_ORDER));
}

void build_bar_mode_table()
{
    float roots[NANO_MODE_COUNT] = {4.73f, 7.853f, 10.996f};
    // From the fourth root on the spacing is pi: k = 3 gives 14.137.
    for (int k = 3; k < NANO_MODE_COUNT; ++k)
        roots[k] = ((float)k + 1.5f) * PI;
    fillBarRatios(barRatios, roots);
    fillSineRows(barShapes);
}

void build_marimba_mode_table()
{
    float roots[NANO_MODE_COUNT] = {4.73f, 9.413f, 15.45f, 20.71f, 24.58f};
    // Here the spacing is pi times the square root of 2, starting at 28.88 for k = 5.
    for (int k = 5; k < NANO_MODE_COUNT; ++k)
        roots[k] = ((float)k + 1.5f) * 4.44284f;
    fillBarRatios(tunedBarRatios, roots);
    fillSineRows(tunedBarShapes);
}

void build_circular_membrane_mode_table()
{
    RankedMode modes[MEMBRANE_CANDIDATES];
    for (int n = 0; n <= 10; ++n)
        for (int s = 1; s <= 11; ++s)
            modes[n * 11 + (s - 1)] = {nanoBesselZero(n, s), n, 0};
    sortAscending(modes, MEMBRANE_CANDIDATES);
    const float lowest = nanoBesselZero(0, 1);
    for (int k = 0; k < MEMBRANE_CANDIDATES; ++k)
        circularRatios[k] = modes[k].value;
    for (int k = 0; k < NANO_MODE_COUNT; ++k)
    {
        const float z = modes[k].value;
        // p crosses the diameter from -1 to 1 in steps of 2 / 91; z is a zero of the Bessel
        // function, so the shape vanishes at the rim.
        for (int p = 0; p < MEMBRANE_POSITIONS; ++p)
            circularShapes[k * MEMBRANE_POSITIONS + p] =
                bessel_j(modes[k].first, ((float)p * 0.021978023f - 1.0f) * z);
        circularRatios[k] = z / lowest;
    }
}

void build_rect_membrane_mode_table()
{
    buildRectangularTable(rectMembraneRatios, rectMembraneShapes, false);
}

void build_rect_plate_mode_table()
{
    buildRectangularTable(rectPlateRatios, rectPlateShapes, true);
}

const NanoModeTable &nanoModeTable(int kind)
{
    // Threads arriving during the build wait for it to finish. A builder must not call
    // nanoModeTable, as entering call_once again on the same flag can deadlock.
    std::call_once(tablesOnce, buildAllTables);
    return tables[std::clamp(kind, 0, NANO_MODE_KIND_COUNT - 1)];
}
