/*
 * Walks both texts side by side. Where both stand at a digit, the whole runs are compared as
 * numbers; otherwise one case-folded code point is taken from each. The first difference decides,
 * and a text that ends first sorts first.
 */
#include "platform/natural_compare.h"

#include "platform/text_case.h"
#include "platform/utf8_codec.h"

#include <string.h>

namespace
{
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares the digit runs starting at a[*i] and b[*j] by value and moves both past their run.
int compare_numbers(const char *a, size_t *i, const char *b, size_t *j)
{
    // Stops before the last digit of the run, so "007" equals "7" and "000" still compares as "0".
    while (a[*i] == '0' && is_digit(a[*i + 1]))
        ++*i;
    while (b[*j] == '0' && is_digit(b[*j + 1]))
        ++*j;
    size_t na = 0, nb = 0;
    while (is_digit(a[*i + na]))
        ++na;
    while (is_digit(b[*j + nb]))
        ++nb;
    // With leading zeros gone, the longer run is the larger number ("10" over "9"); equal lengths
    // compare digit by digit. Nothing is converted, so long runs cannot overflow.
    int result = na < nb ? -1 : (na > nb ? 1 : memcmp(a + *i, b + *j, na));
    *i += na;
    *j += nb;
    return result;
}
} // namespace

int natural_compare(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    const size_t la = strlen(a), lb = strlen(b);
    size_t i = 0, j = 0;
    while (i < la && j < lb)
    {
        if (is_digit(a[i]) && is_digit(b[j]))
        {
            const int c = compare_numbers(a, &i, b, &j);
            if (c != 0)
                return c < 0 ? -1 : 1;
            continue;
        }
        const unsigned int ca = text_fold_code_point(utf8_decode(a, la, &i));
        const unsigned int cb = text_fold_code_point(utf8_decode(b, lb, &j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < la)
        return 1;
    if (j < lb)
        return -1;
    return 0;
}
