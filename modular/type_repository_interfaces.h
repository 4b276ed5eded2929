// The abstract faces of the type repository: a fill view for the catalogue that registers module
// types, and a read view (derived from it) for the graph scripts that look types up and create
// modules by name. Strings handed to any setter are copied.
#pragma once

#include <stdint.h>

struct t_module;
// Takes the whole creation text and may answer null: create_standard_module<T> has this signature
// and does so when the text cannot be read, leaving the reason in the last-error text. The module
// is passed by pointer, so the incomplete t_module is enough here.
typedef t_module *(*module_creator)(const char *text);

// Integer and float limits are separate sets of accessors, and type() tells which set describes
// the parameter. Read it before choosing between, say, intMax() and floatMax().
class QELParameter
{
public:
    virtual ~QELParameter() = default;
    virtual const char *name() = 0;
    virtual int32_t type() = 0; // 0 integer, 1 float
    virtual float floatDefault() = 0;
    virtual float floatMax() = 0;
    virtual float floatMin() = 0;
    virtual int32_t intDefault() = 0;
    virtual int32_t intMax() = 0;
    virtual int32_t intMin() = 0;
    virtual bool isUserParameter() = 0;
    virtual void setName(const char *text) = 0;
    virtual void setType(int32_t t) = 0;
    virtual void setFloatDefault(float x) = 0;
    virtual void setFloatMax(float x) = 0;
    virtual void setFloatMin(float x) = 0;
    virtual void setIntDefault(int32_t n) = 0;
    virtual void setIntMax(int32_t n) = 0;
    virtual void setIntMin(int32_t n) = 0;
    virtual void setUserParameter(bool flag) = 0;
};

// The id is a signed number of the message's own, and not its position in a type's message list.
class QELMessage
{
public:
    virtual ~QELMessage() = default;
    virtual int32_t id() = 0;
    virtual const char *name() = 0;
    virtual const char *text() = 0; // the help text
    virtual void setId(int32_t newId) = 0;
    virtual void setName(const char *newName) = 0;
    virtual void setText(const char *newText) = 0;
};

// Built up by repeated calls: the names go in together, ports, parameters and messages one at a
// time. There is no setter for the type's own name, because that is the argument of
// QELCategoryFill::addModuleType, which hands out this view.
class QELModuleTypeFill
{
public:
    virtual ~QELModuleTypeFill() = default;
    virtual void setCreator(module_creator fn) = 0;
    virtual void setNames(const char *shortName, const char *longName, const char *helpText) = 0;
    virtual void setPanelLayout(const char *text) = 0;
    virtual void addInputName(const char *text) = 0;
    virtual void addOutputName(const char *text) = 0;
    // The order is default, minimum, maximum. All three have one type, so swapped arguments still
    // compile; a range of 0 to 127 starting at 64 is passed as 64, 0, 127.
    virtual void addIntegerParameter(const char *text, int32_t defaultValue, int32_t minimum,
                                     int32_t maximum, bool isUserParameter) = 0;
    virtual void addFloatParameter(const char *text, float defaultValue, float minimum,
                                   float maximum, bool isUserParameter) = 0;
    virtual void addMessage(int32_t id, const char *text, const char *helpText) = 0;
    // Each mark call has a matching is... query in QELModuleTypeUse. The marks take no argument
    // and neither view has a call to undo one.
    virtual void markOutlet() = 0;
    virtual void markInlet() = 0;
    virtual void markSpare1() = 0;
    virtual void markPolyphonicKeyboard() = 0;
    virtual void markPolyMixer() = 0;
    virtual void markAudioOutput() = 0;
    virtual void markAudioInput() = 0;
    virtual void markSpare2() = 0;
    virtual void markSpare3() = 0;
    virtual void markHidden() = 0;
};

// Declared ahead because types and categories refer to each other: category() below returns this
// class, whose moduleType() returns a QELModuleTypeUse.
class QELCategoryUse;

// Since this derives from the fill view, whoever holds it can also change the type, and removal is
// offered here alone.
class QELModuleTypeUse : public QELModuleTypeFill
{
public:
    // The counts are unsigned, so on an empty list count - 1 wraps to 4294967295. Loop with i <
    // count instead.
    virtual uint32_t inputCount() = 0;
    virtual uint32_t outputCount() = 0;
    virtual uint32_t parameterCount() = 0;
    virtual uint32_t messageCount() = 0;
    virtual bool isOutlet() = 0;
    virtual bool isInlet() = 0;
    virtual bool isSpare1() = 0;
    virtual bool isPolyphonicKeyboard() = 0;
    virtual bool isPolyMixer() = 0;
    virtual bool isAudioOutput() = 0;
    virtual bool isAudioInput() = 0;
    virtual bool isSpare2() = 0;
    virtual bool isSpare3() = 0;
    virtual bool isHidden() = 0;
    virtual const char *name() = 0;
    virtual const char *shortName() = 0;
    virtual const char *longName() = 0;
    virtual const char *helpText() = 0; // RTF
    virtual const char *panelLayout() = 0;
    virtual const char *inputName(uint32_t i) = 0;
    virtual const char *outputName(uint32_t i) = 0;
    virtual QELParameter *parameter(uint32_t i) = 0;
    // Searches by message id, while message(i) below goes by position; both take a 32-bit integer,
    // so mixing them up compiles.
    virtual QELMessage *findMessage(int32_t id) = 0;
    virtual QELMessage *message(uint32_t i) = 0;
    virtual QELCategoryUse *category() = 0;
    // The creator's module for the creation text; null when no creator is set.
    virtual t_module *create(const char *creationText) = 0;
    virtual module_creator creator() = 0;
    // The remove calls for a type's contents take a position, unlike removeModuleType, which takes
    // a name.
    virtual void removeInputName(uint32_t i) = 0;
    virtual void removeOutputName(uint32_t i) = 0;
    virtual void removeParameter(uint32_t i) = 0;
    virtual void removeMessage(uint32_t i) = 0;
};

class QELCategoryFill
{
public:
    virtual ~QELCategoryFill() = default;
    // Null when a type of that name exists anywhere in the repository.
    virtual QELModuleTypeFill *addModuleType(const char *typeName) = 0;
    // Answers the fill view again, so a registrar can go down level by level and add types at any
    // depth.
    virtual QELCategoryFill *getSubCategory(const char *categoryName) = 0;
};

// The inherited getSubCategory yields a fill view by name; subCategory(i) yields the read view by
// position.
class QELCategoryUse : public QELCategoryFill
{
public:
    virtual const char *name() = 0;
    virtual uint32_t moduleTypeCount() = 0;
    virtual QELModuleTypeUse *moduleType(uint32_t i) = 0;
    virtual QELCategoryUse *removeModuleType(const char *typeName) = 0;
    virtual uint32_t subCategoryCount() = 0;
    virtual QELCategoryUse *subCategory(uint32_t i) = 0;
};

class QELTypeRepositoryFill
{
public:
    virtual ~QELTypeRepositoryFill() = default;
    // Declared in the base, so holders of either view can ask for it.
    virtual int interfaceVersion() = 0;
    virtual QELCategoryFill *getCategory(const char *categoryName) = 0;
};

class QELTypeRepositoryUse : public QELTypeRepositoryFill
{
public:
    virtual uint32_t moduleTypeCount() = 0;
    virtual QELModuleTypeUse *findModuleType(const char *typeName) = 0;
    virtual QELModuleTypeUse *lookupModuleType(const char *typeName) = 0;
    virtual QELModuleTypeUse *moduleType(uint32_t i) = 0;
    virtual uint32_t categoryCount() = 0;
    virtual QELCategoryUse *findCategory(const char *categoryName) = 0;
    virtual QELCategoryUse *category(uint32_t i) = 0;
};
