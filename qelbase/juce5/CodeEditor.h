// The script editor: CodeEditor.ShowModal (text) lets the user edit a text, typically script
// source, in a modal window with a syntax-coloured code editor and the buttons "Save" and
// "Cancel", and returns the edited text on Save, the original text otherwise.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <lua.hpp>

#include <memory>

class QELCodeEditorComponent : public juce::Component, public juce::Button::Listener
{
public:
    QELCodeEditorComponent();
    ~QELCodeEditorComponent() override;
    QELCodeEditorComponent(const QELCodeEditorComponent &) = delete;
    QELCodeEditorComponent &operator=(const QELCodeEditorComponent &) = delete;

    void paint(juce::Graphics &g) override;
    void resized() override;
    // Ends the modal state of the dialog window around it: 1 for "Save", 0 for "Cancel".
    void buttonClicked(juce::Button *button) override;

    // Replaces the whole text; the undo history starts there.
    void loadText(const juce::String &text);
    juce::String getText() const { return document.getAllContent(); }
    juce::CodeEditorComponent &getEditor() { return *editor; }
    juce::TextButton &getSaveButton() { return save; }
    juce::TextButton &getCancelButton() { return cancel; }

private:
    juce::CodeDocument document;
    juce::CPlusPlusCodeTokeniser tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> editor;
    juce::TextButton save{"Save"}, cancel{"Cancel"};
};

namespace qel
{
// The editor's colours of the C-family tokeniser's token types.
juce::CodeEditorComponent::ColourScheme codeEditorColourScheme();
// Installs CodeEditor.ShowModal in the state.
void registerCodeEditor(lua_State *L);
} // namespace qel
