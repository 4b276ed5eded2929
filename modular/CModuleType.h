// One module type of the repository: its type name, display texts, RTF help, port names,
// creation arguments, run-time parameters (messages), ten marks and the creator that builds a
// module from a creation text.
#pragma once

#include "modular/CMessage.h"
#include "modular/CParameter.h"
#include "modular/type_repository_interfaces.h"

#include <vector>

// A declaration is enough here and avoids a circle, since CCategory.h includes this header.
class CCategory;

// Filled in by the set, add and mark calls after construction, then read through the counts and
// getters. Names, parameters and messages returned by the getters still belong to the type and die
// with it.
class CModuleType : public QELModuleTypeUse
{
public:
    // CCategory::addModuleType is the way to make a registered type; one constructed directly is
    // in no category's list and not in the repository's index.
    CModuleType(const char *typeName, CCategory *owner);
    ~CModuleType() override;
    // A copy would share the raw pointers and free them twice.
    CModuleType(const CModuleType &) = delete;
    CModuleType &operator=(const CModuleType &) = delete;

    // Until a creator is set, create returns null.
    void setCreator(module_creator fn) override { typeCreator = fn; }
    void setNames(const char *newShortName, const char *newLongName,
                  const char *newHelpText) override;
    // The layout is dropped, and panelLayout returns null to match.
    void setPanelLayout(const char *) override {}
    void addInputName(const char *text) override;
    void addOutputName(const char *text) override;
    void addIntegerParameter(const char *text, int32_t defaultValue, int32_t minimum,
                             int32_t maximum, bool isUserParameter) override;
    void addFloatParameter(const char *text, float defaultValue, float minimum, float maximum,
                           bool isUserParameter) override;
    void addMessage(int32_t id, const char *text, const char *helpText) override;
    // Marks can be set but not cleared. Each starts false and is independent of the others, so a
    // type may carry several.
    void markOutlet() override { marks[OUTLET] = true; }
    void markInlet() override { marks[INLET] = true; }
    void markSpare1() override { marks[SPARE1] = true; }
    void markPolyphonicKeyboard() override { marks[POLYPHONIC_KEYBOARD] = true; }
    void markPolyMixer() override { marks[POLY_MIXER] = true; }
    void markAudioOutput() override { marks[AUDIO_OUTPUT] = true; }
    void markAudioInput() override { marks[AUDIO_INPUT] = true; }
    void markSpare2() override { marks[SPARE2] = true; }
    void markSpare3() override { marks[SPARE3] = true; }
    void markHidden() override { marks[HIDDEN] = true; }

    // Valid indexes for inputName run from 0 to this count minus 1; the other counts go with their
    // getters in the same way.
    uint32_t inputCount() override { return (uint32_t)inputNames.size(); }
    uint32_t outputCount() override { return (uint32_t)outputNames.size(); }
    uint32_t parameterCount() override { return (uint32_t)parameters.size(); }
    uint32_t messageCount() override { return (uint32_t)messages.size(); }
    bool isOutlet() override { return marks[OUTLET]; }
    bool isInlet() override { return marks[INLET]; }
    bool isSpare1() override { return marks[SPARE1]; }
    bool isPolyphonicKeyboard() override { return marks[POLYPHONIC_KEYBOARD]; }
    bool isPolyMixer() override { return marks[POLY_MIXER]; }
    bool isAudioOutput() override { return marks[AUDIO_OUTPUT]; }
    bool isAudioInput() override { return marks[AUDIO_INPUT]; }
    bool isSpare2() override { return marks[SPARE2]; }
    bool isSpare3() override { return marks[SPARE3]; }
    bool isHidden() override { return marks[HIDDEN]; }
    const char *name() override { return typeName; }
    // The short, long and help texts are null until setNames has run.
    const char *shortName() override { return shortText; }
    const char *longName() override { return longText; }
    const char *helpText() override { return helpRtf; }
    const char *panelLayout() override { return nullptr; }
    const char *inputName(uint32_t i) override;
    const char *outputName(uint32_t i) override;
    CParameter *parameter(uint32_t i) override;
    // Searches by id, while message takes a position in the list.
    CMessage *findMessage(int32_t id) override;
    CMessage *message(uint32_t i) override;
    QELCategoryUse *category() override;
    // The same pointer as category(), typed as the concrete class.
    CCategory *owningCategory() { return owner; }
    t_module *create(const char *creationText) override;
    module_creator creator() override { return typeCreator; }
    // The removed text is freed, so a pointer got earlier from inputName for it must no longer be
    // used.
    void removeInputName(uint32_t i) override;
    void removeOutputName(uint32_t i) override;
    void removeParameter(uint32_t i) override;
    void removeMessage(uint32_t i) override;

private:
    // Indexes into marks. NUM_MARKS must stay last, since it sizes the array.
    enum
    {
        OUTLET,
        INLET,
        SPARE1,
        POLYPHONIC_KEYBOARD,
        POLY_MIXER,
        AUDIO_OUTPUT,
        AUDIO_INPUT,
        SPARE2,
        SPARE3,
        HIDDEN,
        NUM_MARKS
    };

    char *typeName = nullptr;
    char *shortText = nullptr;
    char *longText = nullptr;
    char *helpRtf = nullptr;
    // Each entry its own heap copy, so a name handed out stays put while the list grows.
    std::vector<char *> inputNames;
    std::vector<char *> outputNames;
    // Owned, and deleted by the destructor or removeMessage. Only the pointers move when the list
    // grows, so a message handed out stays where it is.
    std::vector<CMessage *> messages;
    std::vector<CParameter *> parameters;
    // Not owned: the category deletes the type, not the other way round.
    CCategory *owner = nullptr;
    module_creator typeCreator = nullptr;
    bool marks[NUM_MARKS] = {};
};
