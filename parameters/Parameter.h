// Abstract setting of a module. Every value has three faces: the MIDI face (0 to 127 nominally),
// the normalised driver position and the plain value in the parameter's own units; the interface
// reaches the MIDI and plain faces. String kinds hold a byte string (zero bytes allowed).
#pragma once

#include "modules/dsp/smooth_var.h"

#include <memory>
#include <string>

class Parameter
{
public:
    virtual ~Parameter() = default;

    virtual int getIndex() const = 0;
    virtual const char *getName() const = 0; // never null; empty when unnamed

    virtual void setMidiValue(int m) = 0;
    virtual int getMidiValue() const = 0; // the MIDI face truncated towards zero
    virtual void setValue(float x) = 0;
    virtual float getValue() const = 0; // plain value; for a ramping kind the current ramp value
    virtual void setMidiValueFloat(float m) = 0;
    virtual float getMidiValueFloat() const = 0;

    // The value as module state text holds it, and back. Defaults: the plain value in general
    // notation with 6 significant digits; reading takes the longest decimal prefix (0 if none).
    // Kinds with a range bring what they read into it (valueFromState).
    virtual std::string getValueString() const;
    virtual void setValueString(const char *text);
    virtual std::string getDisplayText() const; // default: the target value as above
    virtual float getTargetValue() const;       // default: getValue()

    // Heap copies of the same concrete kind, owned by the caller.
    virtual std::unique_ptr<Parameter> clone() const = 0;
    virtual std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const = 0;

    // Ramps a module's smoothing reset jumps to their targets; entries may be null.
    virtual int getSmootherCount() const;
    virtual t_smooth_var *getSmoother(int i);

    virtual bool isString() const;
    virtual const std::string *getStringValue() const; // null unless a string kind
    virtual void setString(const std::string &bytes);
    virtual void setCString(const char *text);

    virtual int getDisplayType() const; // 1 unless the kind says otherwise

    // The default value text of a number, and its reading, for kinds that write their own.
    static std::string formatValue(float v);
    static float parseValue(const char *text);
    // A number read from state text for a kind over [lowest, highest]: brought into the range,
    // except that the kind's default, which may lie outside it, loads back as it was saved.
    static float valueFromState(const char *text, float lowest, float highest, float defaultValue);
};
