// What the mallet, noise mallet, noise damper and plectrum share: their creation text, the value a
// parameter message carries, the modulation-amount curve and its report, the trigger request,
// their 14-character state lines with the reader and the report after a load, and the one-pole
// pair the sample rate sets.
#pragma once

#include <iosfwd>

class Parameter;
struct t_message;
struct t_module;

// "rate buffer cutoff strength name"; false when it does not parse or the rate is no positive
// number.
typedef struct t_mallet_creation
{
    float sample_rate;
    float cutoff;
    float strength;
    char name[64];
} t_mallet_creation;

bool mallet_scan_creation(const char *text, t_mallet_creation *out);

// x of a message: kind 1 its integer, kind 2 its float, any other kind 0; false for a float that
// is no finite number.
bool mallet_message_value(const t_message *message, float *x);

// M(x) = (e^(x ln 4 / 64) - 1) / 3: 0 at 0, 1 at 64, 4.8857 at 127.
float mallet_amount(float x);
// R(m), the integer part of M's inverse.
int mallet_amount_report(float m);
// Truncated toward zero and held to 0..127 (NaN reads 0): the value every report carries.
int mallet_report_value(double v);

// The trigger request makes a block's first sample of the trigger input read 1.
static inline float mallet_trigger_sample(const float *in, int i, bool request)
{
    return i == 0 && request ? 1.0f : in[i];
}

// A state line's field: a float of the record, or a parameter's plain value. A cutoff must stay
// positive, as the filters divide by it plus one and take its root.
typedef struct t_mallet_key
{
    const char *key;
    float *field;
    Parameter *parameter;
    bool positive;
} t_mallet_key;

#define MALLET_MAX_KEYS 5

// A type's keys in the order of its lines; the count.
typedef int (*t_mallet_keys)(t_module *m, t_mallet_key keys[MALLET_MAX_KEYS]);

// "<indent> <key, padded to 14 characters><value>\n" per key.
int mallet_family_save_state(t_module *m, std::ostream &out, const char *indent,
                             t_mallet_keys keys);
// Reads the block's pairs up to its closing brace (values that are no finite number, or for a
// positive key not above 0, keep the field; unknown keys are skipped), then reports the ids to
// the module's listener when it has one and, if asked, is saved.
int mallet_family_load_state(t_module *m, std::istream &in, t_mallet_keys keys, const int *ids,
                             int count, bool only_when_saved);

// a = 2 pi cutoff / rate: gain a / (a + 1), pole 1 / (a + 1).
void mallet_rate_pair(float cutoff, float rate, float *gain, float *pole);
