// Mode-table kernels of the modal resonator bodies: per geometry, the frequency ratios of n modes
// and their shapes sampled on a grid (a line of G points, or G x G points row after row), and the
// interpolation of a shape at a point. Written once for the single-precision mode bank and the
// double-precision caller arrays; the table shapes are laid out one block per mode.
#pragma once

// One-dimensional tables: n ratios, n * (n + 2) shape values, *grid_points = n + 2. Sines are
// taken in single precision; the double copies of the bars square single-precision roots in
// double.
template <typename T>
void resonator_string_table(int n, T *ratios, T *shapes, int *grid_points);
template <typename T>
void resonator_bar_table(int n, T *ratios, T *shapes, int *grid_points);
template <typename T>
void resonator_tuned_bar_table(int n, T *ratios, T *shapes, int *grid_points);

enum t_rect_kind
{
    RECT_MEMBRANE, // ratio sqrt(m^2 + (k r)^2) / sqrt(1 + r^2)
    RECT_PLATE     // ratio (m^2 + (k r)^2) / (1 + r^2)
};

// Largest number of candidates a rectangular table may generate (sizes of the scratch arrays).
enum
{
    RECT_MAX_CANDIDATES = 164
};

// The mode bank's rectangular table: aspect ratio r, grid floor(sqrt n) + 3 points a side, rows
// (x) carry the unscaled index m and columns (y) the index k scaled by r. Writes n ratios and
// n * G * G shape values; returns the number of candidates generated and sorted.
int resonator_rect_table(t_rect_kind kind, int n, float r, float *ratios, float *shapes,
                         int *grid_points);

// The double-precision rectangular table: aspect ratio fixed at the single-precision 1.3, grid
// floor(sqrt n) + 7 points a side, rows carry k and columns m. Same outputs and result.
int resonator_rect_table(t_rect_kind kind, int n, double *ratios, double *shapes, int *grid_points);

// Four manual modes: the values sorted ascending (equal values keep their order), 6 grid points.
template <typename T>
void resonator_manual_table(const float values[4], T *ratios, T *shapes);

// Half the shape of mode q at (x, y) in [0, 1], linear (y unused) or bilinear with the row from x
// and the column from y. Positions outside [0, 1] are held to it.
template <typename T>
T resonator_shape_gain(const T *shapes, int grid_points, bool two_d, int q, float x, float y);

// resonator_shape_gain for modes 0 to mode_count - 1 into gains.
template <typename T>
void resonator_shape_gains(const T *shapes, int mode_count, int grid_points, bool two_d, float x,
                           float y, T *gains);

// Excitation gains with roll-off of the double-precision resonators. The mode count comes from
// resonator_rolloff_mode_count; positions are in [0, 1] (held to it), the column from x and the
// row from y on a two-dimensional grid; rolloff and slope are the resonator's plain values. Per
// mode v = |shape| / 2, times (ratio / (20 rolloff + 1))^(4 slope) below that ratio, floored to
// +-9.9999997e-6 (an exact 0 gives the negative floor); gain_ratio[q] = v / previous[q] and then
// previous[q] = v.
int resonator_rolloff_mode_count(bool manual_type, int selector);
void resonator_rolloff_exci_gains(const double *ratios, const double *shapes, int mode_count,
                                  int grid_points, bool two_d, float rolloff, float slope, double x,
                                  double y, double *gain_ratio, double *previous);
