#include "modules/dsp/tempo_divisions.h"

namespace
{
const char *const labels[TEMPO_DIVISION_COUNT] = {
    "Off", "16d", "16", "16t",  "8d",  "8",    "8t",   "4d",  "4",    "4t",   "2d",  "2",   "2t",
    "1d",  "1",   "1t", "1/2d", "1/2", "1/2t", "1/4d", "1/4", "1/4t", "1/8d", "1/8", "1/8t"};

// A plain label n counts bars of four quarter notes; "d" is 1.5 times, "t" two thirds. The last
// entry is one sixth of a quarter note, as the table has always had it.
const float beats[TEMPO_DIVISION_COUNT] = {
    4.0f,       96.0f, 64.0f, 42.666668f, 48.0f, 32.0f, 21.333334f, 24.0f, 16.0f,
    10.666667f, 12.0f, 8.0f,  5.3333335f, 6.0f,  4.0f,  2.6666667f, 3.0f,  2.0f,
    1.3333334f, 1.5f,  1.0f,  0.6666667f, 0.75f, 0.5f,  0.16666667f};
} // namespace

float tempo_division_count(void)
{
    return (float)TEMPO_DIVISION_COUNT;
}

const float *tempo_division_beats(void)
{
    return beats;
}

const char *tempo_division_label(int index)
{
    return index >= 0 && index < TEMPO_DIVISION_COUNT ? labels[index] : nullptr;
}

const char *const *tempo_division_label_table(void)
{
    return labels;
}

const char *tempo_division_label_text(void)
{
    static const std::string text = []
    {
        std::string built = "\"";
        for (const char *label : labels)
        {
            std::string field(label);
            field.resize(4, ' ');
            built += field;
        }
        return built + "\"";
    }();
    return text.c_str();
}

void fillTempoDivisionNames(std::vector<std::string> &names)
{
    names.resize(TEMPO_DIVISION_COUNT);
    for (int i = 0; i < TEMPO_DIVISION_COUNT; ++i)
        names[(size_t)i] = labels[i];
}
