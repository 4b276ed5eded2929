/*
 * Shapes a block in place through the curve row picked by the drive number, carrying no state
 * between samples or calls.
 */
#include "modules/dsp/filter_drive.h"

namespace
{
struct DriveCurve
{
    float preGain;
    float lowLimit, lowC;   // below -1
    float highLimit, highC; // above 1; c = 1 / (3 (limit - 1))
};

// By drive 1 to 6.
const DriveCurve driveCurves[6] = {
    {1.0f, 8.0f, 0.04761905f, 8.0f, 0.04761905f},
    {1.4142135f, 4.0f, 0.11111111f, 4.0f, 0.11111111f},
    {2.0f, 2.0f, 0.33333334f, 2.0f, 0.33333334f},
    {1.0f, 8.0f, 0.04761905f, 4.0f, 0.11111111f},
    {1.4142135f, 8.0f, 0.04761905f, 2.0f, 0.33333334f},
    {2.0f, 8.0f, 0.04761905f, 1.3f, 1.1111112f},
};
} // namespace

void filter_drive(int drive, float *out, int n)
{
    if (drive < 1 || drive > 6)
        return;
    const DriveCurve &curve = driveCurves[drive - 1];
    for (int i = 0; i < n; ++i)
    {
        float y = out[i] * curve.preGain;
        if (y > 1.0f)
        {
            // Drive 3 with an input of 1 gives y = 2, u = 1.333 and an output of about 1.578,
            // under the limit of 2.
            const float u = 1.0f + (y - 1.0f) * curve.highC;
            y = curve.highLimit - (curve.highLimit - 1.0f) / (u * u * u);
        }
        else if (y < -1.0f)
        {
            // u is below -1 here, so its cube is negative and the subtraction below pulls y back
            // from -lowLimit towards -1.
            const float u = (y + 1.0f) * curve.lowC - 1.0f;
            y = -curve.lowLimit - (curve.lowLimit - 1.0f) / (u * u * u);
        }
        out[i] = y;
    }
}
