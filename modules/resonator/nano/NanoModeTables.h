// Process-wide mode tables of the modal resonator, one per object kind: the frequency ratio of each
// mode to the lowest one, and each of the first 71 modes' amplitude sampled at P positions (a P by
// P grid, row after row, for the two-dimensional kinds). Built once, in single precision, by the
// first caller on any thread; read-only afterwards.
#pragma once

constexpr int NANO_MODE_COUNT = 71;
constexpr int NANO_MODE_KIND_COUNT = 6;

enum NanoModeKind
{
    kHarmonicModes = 0,
    kBarModes = 1,
    kTunedBarModes = 2,
    kCircularMembraneModes = 3,
    kRectangularMembraneModes = 4,
    kRectangularPlateModes = 5,
};

struct NanoModeTable
{
    const float *ratios;
    int ratioCount;
    const float *shapes; // NANO_MODE_COUNT rows of shapeStride floats
    int shapeStride;     // P, or P * P for the two-dimensional kinds
    int positions;       // P
    bool twoDimensional;
};

// The table of kind 0..5 (held to that range), building all six on the first call.
const NanoModeTable &nanoModeTable(int kind);

// The s-th positive zero (s = 1..20) of J_n (n = 0..19), from the shared zero table of
// bessel_zero; both indices are held to their ranges.
float nanoBesselZero(int n, int s);

// The builders of kinds 1 to 5, run in that order by nanoModeTable's one-time step.
void build_bar_mode_table();
void build_marimba_mode_table();
void build_circular_membrane_mode_table();
void build_rect_membrane_mode_table();
void build_rect_plate_mode_table();
