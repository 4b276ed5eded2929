// One creation argument of a module type: integer or float, with default, minimum and maximum,
// and whether a user chooses it (as opposed to settings such as the sample rate).
#pragma once

#include "modular/type_repository_interfaces.h"

// The type number says which three numbers count: 0 for integer, 1 for float. Both sets are stored
// side by side and the setters check nothing, so keeping the default between minimum and maximum
// is up to the caller.
class CParameter : public QELParameter
{
public:
    // The argument types pick the constructor; mixing them, as in 0.5f, 0, 1, is ambiguous and
    // does not compile.
    CParameter(const char *newName, float defaultValue, float minimum, float maximum, bool user);
    CParameter(const char *newName, int32_t defaultValue, int32_t minimum, int32_t maximum,
               bool user);
    ~CParameter() override;
    // A copy would free the same name twice.
    CParameter(const CParameter &) = delete;
    CParameter &operator=(const CParameter &) = delete;

    const char *name() override { return parameterName; }
    int32_t type() override { return parameterType; }
    float floatDefault() override { return floatDefaultValue; }
    float floatMax() override { return floatMaximum; }
    float floatMin() override { return floatMinimum; }
    int32_t intDefault() override { return intDefaultValue; }
    int32_t intMax() override { return intMaximum; }
    int32_t intMin() override { return intMinimum; }
    bool isUserParameter() override { return userParameter; }
    void setName(const char *text) override;
    // Changes the number only, converting nothing: an argument built as an integer with default 5
    // and switched to type 1 has a floatDefault of 0 until setFloatDefault is called.
    void setType(int32_t t) override { parameterType = t; }
    void setFloatDefault(float x) override { floatDefaultValue = x; }
    void setFloatMax(float x) override { floatMaximum = x; }
    void setFloatMin(float x) override { floatMinimum = x; }
    void setIntDefault(int32_t n) override { intDefaultValue = n; }
    void setIntMax(int32_t n) override { intMaximum = n; }
    void setIntMin(int32_t n) override { intMinimum = n; }
    void setUserParameter(bool flag) override { userParameter = flag; }

private:
    char *parameterName = nullptr;
    int32_t parameterType = 0;
    float floatDefaultValue = 0.0f;
    float floatMaximum = 0.0f;
    float floatMinimum = 0.0f;
    int32_t intDefaultValue = 0;
    int32_t intMaximum = 0;
    int32_t intMinimum = 0;
    bool userParameter = false;
};
