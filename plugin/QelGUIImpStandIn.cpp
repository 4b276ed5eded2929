// Until the scripted GUI exists there is no GUI object: creation answers null, so the editor
// reports that it did not open, and the other functions meet only null objects.
#include "plugin/QelGUIImp.h"

QelGUIImp *createQelGUIImp(const char *, const char *, lua_State *, t_critical_section *, int, int,
                           int, void *)
{
    return nullptr;
}

void attachQelGUIImp(QelGUIImp *, void *) {}

void hideQelGUIImp(QelGUIImp *) {}

bool forwardKeyToQelGUIImp(QelGUIImp *, const vst2::KeyCode &)
{
    return false;
}

void freeQelGUIImp(QelGUIImp *) {}

lua_State *getQelGUIImpLuaState(QelGUIImp *)
{
    return nullptr;
}

void lockQelGUIImp(QelGUIImp *) {}

void unlockQelGUIImp(QelGUIImp *) {}
