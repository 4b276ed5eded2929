// The plug-in's VST 2 editor: creates the scripted GUI inside the host's window at the first open
// and keeps it for the life of the instance; later opens re-parent it, close hides and detaches
// it. The first open also binds the GUI script to the synth: the `host` library, the GUI end of
// the message channel and a GUI-side parameter controller that reports to the host.
#pragma once

#include "platform/keyboard_state.h"
#include "platform/native_window.h"
#include "platform/vst2/AEffEditor.h"
#include "plugin/gui_channel/QelGUIImp.h"

#include <memory>

class GenericVSTPlugin;
class LuaGUIListener;
class QelMultiParameterController;
class QelSimpleGUICommunicationForGUI;

// The GUI and keyboard services the editor uses; tests give it their own.
struct EditorServices
{
    QelGUIImp *(*create)(const char *, const char *, lua_State *, t_critical_section *, int, int,
                         int, void *) = createQelGUIImp;
    void (*attach)(QelGUIImp *, void *) = attachQelGUIImp;
    void (*hide)(QelGUIImp *) = hideQelGUIImp;
    bool (*forwardKey)(QelGUIImp *, const vst2::KeyCode &) = forwardKeyToQelGUIImp;
    void (*release)(QelGUIImp *) = freeQelGUIImp;
    lua_State *(*luaState)(QelGUIImp *) = getQelGUIImpLuaState;
    bool (*keyIsDown)(t_keyboard_key) = keyboard_key_is_down;
    bool (*isWindow)(void *) = native_window_exists;
};

class GenericVSTPluginEditor : public AEffEditor
{
public:
    GenericVSTPluginEditor(GenericVSTPlugin *owner, int width, int height,
                           const EditorServices &newServices = EditorServices());
    ~GenericVSTPluginEditor() override;

    bool getRect(ERect **rect) override;
    // False when no GUI can be created, or the parent given is not a window.
    bool open(void *window) override;
    void close() override;
    // Pumps the user-interface thread's timers (the NKS timer among them).
    void idle() override;
    bool onKeyDown(vst2::KeyCode &keyCode) override;

    bool hasGui() const { return gui != nullptr; }
    void *parent() const { return parentWindow; }

private:
    bool createGui();

    void *parentWindow = nullptr;
    ERect rect{};
    GenericVSTPlugin *plugin = nullptr;
    std::unique_ptr<QelMultiParameterController> guiParameterController;
    std::unique_ptr<QelSimpleGUICommunicationForGUI> guiCommunication;
    std::unique_ptr<LuaGUIListener> guiListener;
    QelGUIImp *gui = nullptr;
    EditorServices services;
};
