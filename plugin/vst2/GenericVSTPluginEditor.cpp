#include "plugin/vst2/GenericVSTPluginEditor.h"

#include "parameters/QelMultiParameterController.h"
#include "platform/ui_timer.h"
#include "plugin/gui_channel/LuaGUIListener.h"
#include "plugin/gui_channel/QelSimpleGUICommunication.h"
#include "plugin/lua/LuaBootstrap.h"
#include "plugin/lua/QelMultiParameterControllerLua.h"
#include "plugin/lua/lib_controller.h"
#include "plugin/lua/lib_host.h"
#include "plugin/vst2/GenericVSTPlugin.h"

#include <stdio.h>

GenericVSTPluginEditor::GenericVSTPluginEditor(GenericVSTPlugin *owner, int width, int height,
                                               const EditorServices &newServices)
    : AEffEditor(owner),
      plugin(owner),
      services(newServices)
{
    rect.top = 0;
    rect.left = 0;
    rect.bottom = (short)height;
    rect.right = (short)width;
}

GenericVSTPluginEditor::~GenericVSTPluginEditor()
{
    if (parentWindow != nullptr)
    {
        services.hide(gui);
        parentWindow = nullptr;
    }
    if (gui != nullptr)
    {
        lua_State *guiState = services.luaState(gui);
        // First: a dialog open in the GUI script holds the controller's lock until the release
        // has ended it and the script call that opened it has returned.
        services.release(gui);
        gui = nullptr;
        // The GUI script's state outlives the editor: it must not keep the controller.
        t_critical_section *lock = plugin->controllerLock();
        critical_section_enter(lock);
        uninstallGUIController(guiState, nullptr, guiParameterController.get());
        critical_section_leave(lock);
    }
    guiParameterController.reset();
    guiCommunication.reset();
    guiListener.reset();
}

bool GenericVSTPluginEditor::getRect(ERect **rectangle)
{
    if (rectangle == nullptr)
        return false;
    *rectangle = &rect;
    return true;
}

bool GenericVSTPluginEditor::open(void *window)
{
    // JUCE would make its window a child of it, an X error that ends the host.
    if (window != nullptr && !services.isWindow(window))
        return false;
    AEffEditor::open(window);
    parentWindow = window;
    if (gui != nullptr)
    {
        services.attach(gui, parentWindow);
        return true;
    }
    bool created = false;
    try
    {
        created = createGui();
    }
    catch (...)
    {
        // The GUI's runtime could not start (no room for its thread): no editor this time.
        fprintf(stderr, "GenericVSTPluginEditor: the editor could not be created\n");
    }
    if (!created)
    {
        AEffEditor::close();
        parentWindow = nullptr;
        return false;
    }
    return true;
}

bool GenericVSTPluginEditor::createGui()
{
    lua_State *L = plugin->controllerLuaState();
    t_critical_section *lock = plugin->controllerLock();
    gui = services.create(supportScriptPath, plugin->luaPrologue().c_str(), L, lock, rect.right,
                          rect.bottom, 1, parentWindow);
    if (gui == nullptr)
        return false;
    // The GUI script shares the controller's Lua state, which the worker uses under this lock.
    critical_section_enter(lock);
    lua_State *guiState = services.luaState(gui);
    registerHostLibrary(guiState, plugin);
    guiListener.reset(new LuaGUIListener(guiState, gui));
    guiCommunication.reset(new QelSimpleGUICommunicationForGUI(plugin->guiMessageRings()));
    guiCommunication->setMessageListener(guiListener.get());
    guiParameterController.reset(new QelMultiParameterController(&plugin->parameterStore(), true));
    guiParameterController->setListener(guiListener.get());
    if (guiState != nullptr)
        QelMultiParameterControllerLua::Init(guiState, *guiParameterController);
    installGUIController(guiState, gui, guiParameterController.get(), guiCommunication.get());
    critical_section_leave(lock);
    return true;
}

void GenericVSTPluginEditor::close()
{
    if (gui != nullptr)
        services.hide(gui);
    parentWindow = nullptr;
    AEffEditor::close();
}

void GenericVSTPluginEditor::idle()
{
    ui_timers_pump();
}

bool GenericVSTPluginEditor::onKeyDown(vst2::KeyCode &keyCode)
{
    if (gui == nullptr)
        return false;
    if (keyCode.virt == 0 && keyCode.character == 0)
    {
        static const struct
        {
            t_keyboard_key key;
            VstInt32 character;
        } completions[] = {{KEYBOARD_PERIOD, 46},
                           {KEYBOARD_MINUS, 45},
                           {KEYBOARD_PLUS, 43},
                           {KEYBOARD_COMMA, 44},
                           {KEYBOARD_SPACE, 32}};
        for (const auto &completion : completions)
            if (services.keyIsDown(completion.key))
            {
                keyCode.character = completion.character;
                break;
            }
        if (keyCode.character == 0)
            return false;
    }
    if (keyCode.virt == 0 && keyCode.character < 0)
        return false;
    return services.forwardKey(gui, keyCode);
}
