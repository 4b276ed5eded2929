// Owned C strings of the type repository: copies made with strdup, released with free.
#pragma once

#include <stdlib.h>
#include <string.h>

// Replaces the stored copy by a copy of text; the stored text itself is not copied again.
inline void owned_text_set(char *&stored, const char *text)
{
    if (text == stored)
        return;
    char *copy = text != nullptr ? strdup(text) : nullptr;
    free(stored);
    stored = copy;
}
