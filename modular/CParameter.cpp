/*
 * Sets up a creation argument as float or integer, depending on the constructor called. Each fills
 * only its own three numbers; those of the other kind keep the zeros from the header, so a reader
 * must look at the type first.
 */
#include "modular/CParameter.h"

#include "modular/owned_text.h"

CParameter::CParameter(const char *newName, float defaultValue, float minimum, float maximum,
                       bool user)
    : parameterType(1),
      floatDefaultValue(defaultValue),
      floatMaximum(maximum),
      floatMinimum(minimum),
      userParameter(user)
{
    owned_text_set(parameterName, newName);
}

CParameter::CParameter(const char *newName, int32_t defaultValue, int32_t minimum, int32_t maximum,
                       bool user)
    : parameterType(0),
      intDefaultValue(defaultValue),
      intMaximum(maximum),
      intMinimum(minimum),
      userParameter(user)
{
    owned_text_set(parameterName, newName);
}

CParameter::~CParameter()
{
    free(parameterName);
}

void CParameter::setName(const char *text)
{
    owned_text_set(parameterName, text);
}
