/*
 * Turns a Lua table of items into a JUCE pop-up menu, shows it without blocking and later passes
 * the chosen number to a Lua function. showContextMenu reads the style into a ContextMenuLook, has
 * buildContextMenu fill the menu recursively, and hands a ContextMenuCallback to JUCE before it
 * returns to the script. The result arrives afterwards in modalStateFinished, which takes the
 * component's lock before it touches Lua. The menus and header items refer to the look without
 * owning it, so the callback object shares its ownership to keep it alive while the menu is open.
 */
#include "qelbase/juce5/ContextMenu.h"

#include "platform/critical_section_lock.h"
#include "plugin/lua/binding/LuaBinding.h"
#include "plugin/lua/binding/LuaErrors.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/ScriptColour.h"
#include "qelbase/juce5/ScriptValues.h"

#include <cmath>
#include <memory>
#include <stdio.h>
#include <vector>

namespace qel
{
namespace
{
constexpr int itemRowHeight = 17;
// Largest font height as a share of the row height: a 17 pixel row allows about 13.1, so JUCE's
// default font of height 14 is shrunk slightly.
constexpr float fontToRowHeight = 0.7692308f;
constexpr int defaultSeparatorHeight = 9;
constexpr int defaultSpacerHeight = 3;
constexpr int dropShadowWindowFlag = 256;
const juce::Colour outlineColour(0xff808080);

const juce::Colour defaultBackground(0xff333333), defaultText(0xffffffff),
    defaultHighlight(0xff488c2a), defaultHighlightText(0xffffffff), defaultHeaderText(0xffaaaaaa),
    defaultDisabledText(0xff888888);

// Integers of the description, saturated well inside the int range.
int scriptInteger(lua_State *L, int index, int fallback)
{
    // Tests the actual type, so a numeric string such as "12" gives the fallback.
    return lua_type(L, index) == LUA_TNUMBER ? scriptInt(L, index) : fallback;
}

// The font of a font value; null for anything else or a released font.
const ScriptFont *scriptFont(lua_State *L, int index)
{
    // lua_getmetatable pushes nothing when there is no metatable, so this early return leaves the
    // stack balanced.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, fontTypeName);
    const bool isFont = lua_rawequal(L, -1, -2) != 0;
    // Both metatables go before the index is used again, which keeps a relative index such as -1
    // valid.
    lua_pop(L, 2);
    return isFont ? *static_cast<ScriptFont **>(lua_touserdata(L, index)) : nullptr;
}

// "disabled" or "checked" of the item at `item`: a boolean, or a function of the item.
bool itemFlag(lua_State *L, int item, const char *key)
{
    // The item index must be absolute, because it is used again after more values have been
    // pushed. A field that is neither a boolean nor a function counts as false, even the number 1,
    // while a function's result follows Lua truth, where 0 is true.
    lua_getfield(L, item, key);
    bool flag = false;
    if (lua_isboolean(L, -1))
        flag = lua_toboolean(L, -1) != 0;
    else if (lua_isfunction(L, -1))
    {
        lua_pushcfunction(L, luaTracebackHandler);
        // Moves the handler below the function. With the item pushed as well, the stack ends in
        // handler, function, item, which is why lua_pcall finds the handler at -3.
        lua_insert(L, -2);
        lua_pushvalue(L, item);
        if (lua_pcall(L, 1, 1, -3) != 0)
            throwLuaError(L);
        flag = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1); // the result; the handler below it goes next
    }
    lua_pop(L, 1);
    return flag;
}

// Does the work of PopupMenu::addSubMenu for an entry with a text colour of its own, which that
// method cannot take.
void addColouredSubMenu(juce::PopupMenu &menu, const juce::String &text,
                        const juce::PopupMenu &subMenu, int resultNumber, bool enabled, bool ticked,
                        juce::Colour colour)
{
    juce::PopupMenu::Item item(text);
    item.itemID = resultNumber;
    item.subMenu = std::make_unique<juce::PopupMenu>(subMenu);
    // An entry with number 0 and an empty sub-menu could neither be chosen nor opened, so it is
    // disabled; one with a number stays enabled even when its sub-menu is empty.
    item.isEnabled = enabled && (resultNumber != 0 || subMenu.getNumItems() > 0);
    item.isTicked = ticked;
    item.colour = colour;
    menu.addItem(std::move(item));
}

// A style index of 0 means that there is no style table. The index must be absolute, since the
// field is pushed on top of it. The fallback stands unless scriptColour writes over it.
void applyStyleColour(ui::ContextMenuLook &look, lua_State *L, int style, const char *key,
                      int colourId, juce::Colour fallback)
{
    juce::Colour colour = fallback;
    if (style != 0)
    {
        lua_getfield(L, style, key);
        scriptColour(L, -1, colour);
        lua_pop(L, 1);
    }
    look.setColour(colourId, colour);
}
} // namespace

namespace ui
{
ContextMenuLook::ContextMenuLook() : backgroundColour(0) {}

void ContextMenuLook::drawPopupMenuBackground(juce::Graphics &g, int width, int height)
{
    // showContextMenu sets this colour to fully transparent, so the corners outside the rounded
    // box stay clear; the visible background is the separate backgroundColour member.
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
    const juce::Rectangle<float> box(1.0f, 1.0f, (float)(width - 2), (float)(height - 2));
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(box, 5.0f);
    g.setColour(outlineColour);
    g.drawRoundedRectangle(box, 5.0f, 1.0f);
}

void ContextMenuLook::drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area,
                                        bool isSeparator, bool isActive, bool isHighlighted,
                                        bool isTicked, bool hasSubMenu, const juce::String &text,
                                        const juce::String &shortcutKeyText,
                                        const juce::Drawable *icon, const juce::Colour *textColour)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (isSeparator)
    {
        juce::Rectangle<int> r = area.reduced(5, 0);
        // Two one-pixel lines, dark above light, around the middle: with a height of 9, 9 / 2 - 1
        // = 3 pixels are skipped and the lines lie at offsets 3 and 4.
        r.removeFromTop(h / 2 - 1);
        g.setColour(juce::Colour(0x33000000));
        g.fillRect(r.removeFromTop(1));
        g.setColour(juce::Colour(0x66ffffff));
        g.fillRect(r.removeFromTop(1));
        return;
    }
    const juce::Colour itemColour =
        textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    juce::Rectangle<int> r = area.reduced(2, 0);
    juce::Colour colour = itemColour;
    if (isHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        // The highlight colour also replaces an item's own colour.
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // Disabled items that cannot be clicked are faded here. Those made clickable arrive as active
    // and carry the disabled colour as their textColour instead.
    if (!isActive)
        colour = colour.withMultipliedAlpha(0.3f);
    g.setColour(colour);

    juce::Font font = menuFont;
    if (font.getHeight() > (float)h * fontToRowHeight)
        font.setHeight((float)h * fontToRowHeight);
    g.setFont(font);

    // In a 17 pixel row this is 17 * 5 / 4 = 21 pixels wide. An icon is inset by 5 on each side,
    // and a tick gets a 9 by 9 box.
    const juce::Rectangle<int> iconArea = r.withWidth(std::min(r.getWidth(), h * 5 / 4));
    if (icon != nullptr)
        icon->drawWithin(
            g, iconArea.reduced(5).toFloat(),
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
    {
        const juce::Path tick = getTickShape(1.0f);
        const juce::Rectangle<float> tickArea((float)(x + 6), (float)(y + 4), 9.0f,
                                              h > 8 ? (float)(h - 8) : 0.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(tickArea, true));
    }

    juce::Rectangle<int> rest = r.withTrimmedLeft(iconArea.getWidth());
    if (hasSubMenu)
    {
        const float a = font.getAscent() * 0.5f;
        const int arrowWidth = std::min(rest.getWidth(), (int)a);
        // Takes the arrow's width off the area of the shortcut text, so that the two do not
        // overlap.
        rest.removeFromRight(arrowWidth);
        const float side = (float)(r.getRight() - arrowWidth - 3);
        const float centre = (float)r.getCentreY();
        juce::Path arrow;
        // A triangle pointing right, sized by the font's ascent so that it scales with the text.
        arrow.addTriangle(side, centre - 0.45f * a, side, centre + 0.45f * a, side + 0.5f * a,
                          centre);
        g.fillPath(arrow);
    }

    // The text starts 20 pixels in whether or not there is an icon or tick, which aligns all rows;
    // a row narrower than 22 gets width 0 instead of a negative one.
    g.drawFittedText(text, x + 20, y, w < 22 ? 0 : w - 22, h, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        juce::Font small = font;
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutKeyText, rest, juce::Justification::centredRight, true);
    }
}

juce::Font ContextMenuLook::getPopupMenuFont()
{
    return menuFont;
}

void ContextMenuLook::getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                                int standardMenuItemHeight, int &idealWidth,
                                                int &idealHeight)
{
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight,
                                                    idealWidth, idealHeight);
    // The row height is fixed whatever the font; drawing shrinks a font that is too tall for it.
    // The width stays as JUCE measured it with menuFont.
    if (!isSeparator)
        idealHeight = itemRowHeight;
}

int ContextMenuLook::getMenuWindowFlags()
{
    return dropShadowWindowFlag;
}

// Passing false to CustomComponent keeps a click from triggering the item. The text is stored as
// the component's name.
CustomHeaderItemComponent::CustomHeaderItemComponent(const juce::String &text,
                                                     ContextMenuLook &menuLook)
    : CustomComponent(false),
      look(menuLook)
{
    setName(text);
}

void CustomHeaderItemComponent::getIdealSize(int &idealWidth, int &idealHeight)
{
    look.getIdealPopupMenuItemSize(getName(), false, -1, idealWidth, idealHeight);
    // The width was measured in the plain font but paint uses bold, so a quarter is added: 80
    // becomes 100.
    idealWidth += idealWidth / 4;
    idealHeight = itemRowHeight;
}

void CustomHeaderItemComponent::paint(juce::Graphics &g)
{
    juce::Font font = look.menuFont;
    if (font.getHeight() > (float)getHeight() * fontToRowHeight)
        font.setHeight((float)getHeight() * fontToRowHeight);
    g.setFont(font.boldened());
    g.setColour(look.findColour(juce::PopupMenu::headerTextColourId));
    // The text sits at the bottom of the upper four fifths, 13 of 17 pixels, which leaves a gap to
    // the items below.
    g.drawFittedText(getName(), 6, 0, getWidth() - 16, (int)((float)getHeight() * 0.8f),
                     juce::Justification::bottomLeft, 1);
}

CustomSpacerItemComponent::CustomSpacerItemComponent(int height)
    : CustomComponent(false),
      itemHeight(height)
{
}

void CustomSpacerItemComponent::getIdealSize(int &idealWidth, int &idealHeight)
{
    // A token width, so that the spacer does not widen the menu.
    idealWidth = 3;
    idealHeight = itemHeight;
}

CustomSeparatorItemComponent::CustomSeparatorItemComponent(int height)
    : CustomComponent(false),
      itemHeight(height)
{
}

void CustomSeparatorItemComponent::getIdealSize(int &idealWidth, int &idealHeight)
{
    idealWidth = 3;
    idealHeight = itemHeight;
}

void CustomSeparatorItemComponent::paint(juce::Graphics &g)
{
    // Halved as an integer: a height of 9 puts the line at 4.
    const float middle = (float)(getHeight() / 2);
    g.setColour(outlineColour);
    g.drawLine(0.0f, middle, (float)getWidth(), middle, 1.0f);
}

// Holds its own copy of the reference on the heap, so that it can either be released under the
// lock or be given up without running its destructor. The owner may be null; no script function is
// called then.
ContextMenuCallback::ContextMenuCallback(LuaComponent *owner, const LuaReference &function,
                                         bool isFunction, std::shared_ptr<ContextMenuLook> look)
    : component(owner),
      callback(std::make_unique<LuaReference>(function)),
      callbackIsFunction(isFunction),
      lookAndFeel(std::move(look))
{
    if (owner != nullptr)
        owner->addComponentListener(this);
}

ContextMenuCallback::~ContextMenuCallback()
{
    if (component != nullptr)
    {
        // Stop listening first, since the component outlives this object. Releasing the reference
        // touches the Lua state, hence the lock.
        component->removeComponentListener(this);
        CriticalSectionLock held(component->getLock());
        callback.reset();
    }
    else
        abandonCallback();
    // The menu window may still be on its way out: the look goes after it.
    if (auto *messages = juce::MessageManager::getInstanceWithoutCreating())
        messages->callAsync([look = std::move(lookAndFeel)]() mutable { look.reset(); });
}

void ContextMenuCallback::abandonCallback()
{
    // The state may be closed already, so the slot is not released: the handle is kept, never
    // destroyed, and its registry slot goes with the state or stays taken.
    static auto *const abandoned = new std::vector<std::unique_ptr<LuaReference>>();
    // May run twice, from componentBeingDeleted and again from the destructor; the moved-from
    // pointer is null the second time.
    if (callback != nullptr)
        abandoned->push_back(std::move(callback));
}

// JUCE calls this from the Component base destructor, when the LuaComponent part and its lock are
// already gone. The reference therefore cannot be released under the lock and is abandoned.
void ContextMenuCallback::componentBeingDeleted(juce::Component &)
{
    // Cleared by hand before the menu is dismissed, so that the modalStateFinished that follows
    // finds no component and returns at once.
    component = nullptr;
    abandonCallback();
    if (menuWindow != nullptr)
        menuWindow->exitModalState(0);
}

// Receives the number of the chosen item, or 0 when the menu was dismissed without a choice; the
// script's function is called in both cases.
void ContextMenuCallback::modalStateFinished(int result)
{
    if (!callbackIsFunction || component == nullptr || callback == nullptr)
        return;
    CriticalSectionLock held(component->getLock());
    lua_State *L = callback->state();
    const int top = lua_gettop(L);
    try
    {
        lua_pushcfunction(L, luaTracebackHandler);
        callback->push();
        if (lua_isfunction(L, -1))
        {
            lua_pushinteger(L, result);
            // The handler is at -3, below the function and its one argument. A script error ends
            // in the catch below and is printed, so it does not escape into the message loop.
            if (lua_pcall(L, 1, 0, -3) != 0)
                throwLuaError(L);
        }
    }
    catch (const std::exception &error)
    {
        fprintf(stdout, "%s\n", error.what());
        fflush(stdout);
    }
    lua_settop(L, top);
    // Released while the lock is still held, so the destructor usually has nothing left to
    // release.
    callback.reset();
}
} // namespace ui

// Expects the item table on top of the stack and leaves it there. The counter is passed by
// reference through the recursion, so numbers are unique across all levels. If A, B and E have ids
// and B opens a sub-menu with C and D, also with ids, the numbers are A 1, C 2, D 3, B 4, E 5.
void buildContextMenu(lua_State *L, juce::PopupMenu &menu, ui::ContextMenuLook &look, int &counter,
                      bool disabledItemClickable, juce::Colour textColour,
                      juce::Colour disabledColour)
{
    // Checked anew at each nesting level, because each recursion keeps its key, item and sub-menu
    // table on the stack.
    luaL_checkstack(L, 8, "context menu");
    const int items = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, items) != 0)
    {
        const int item = lua_gettop(L);
        if (!lua_istable(L, item))
        {
            fprintf(stdout, "ERROR : ContextMenu - Value is not a table\n");
            fflush(stdout);
            lua_pop(L, 1);
            continue;
        }
        lua_rawgeti(L, item, 1);
        // Numbers pass too. lua_tostring converts only the pushed copy, so the script's table is
        // unchanged.
        if (!lua_isstring(L, -1))
            luaL_argerror(L, 1, "item text (element 1) must be a string");
        const juce::String text = juce::String::fromUTF8(lua_tostring(L, -1));
        lua_pop(L, 1);
        lua_getfield(L, item, "id");
        // Only the presence of an id counts; its value is not read, and even false makes the item
        // selectable.
        const bool hasId = !lua_isnil(L, -1);
        lua_pop(L, 1);
        const bool disabled = itemFlag(L, item, "disabled");
        const bool checked = itemFlag(L, item, "checked");
        const juce::Colour colour = disabled ? disabledColour : textColour;

        lua_getfield(L, item, "submenu");
        // Tested before the text, so an entry with a sub-menu table is a sub-menu even if its text
        // is "-".
        if (lua_istable(L, -1))
        {
            juce::PopupMenu subMenu;
            subMenu.setLookAndFeel(&look);
            buildContextMenu(L, subMenu, look, counter, disabledItemClickable, textColour,
                             disabledColour);
            // Without an id the number is 0: the entry opens its sub-menu but cannot be chosen
            // itself.
            const int number = hasId ? counter++ : 0;
            // In this mode a disabled entry stays enabled for JUCE and only looks disabled through
            // its colour, so the callback can receive its number. In the other mode JUCE disables
            // it, and disabledColour is not used.
            if (disabledItemClickable)
                addColouredSubMenu(menu, text, subMenu, number, true, checked, colour);
            else
                menu.addSubMenu(text, subMenu, !disabled, juce::Image(), checked, number);
        }
        else if (text == "-")
        {
            lua_getfield(L, item, "height");
            const int height = scriptInteger(L, -1, defaultSeparatorHeight);
            lua_pop(L, 1);
            // The id -1 cannot clash with the counter's numbers, which start at 1, and the custom
            // items are not triggered by clicks.
            menu.addCustomItem(-1, std::make_unique<ui::CustomSeparatorItemComponent>(height));
        }
        else if (text == "--")
        {
            lua_getfield(L, item, "spaceHeight");
            const int height = scriptInteger(L, -1, defaultSpacerHeight);
            lua_pop(L, 1);
            menu.addCustomItem(-1, std::make_unique<ui::CustomSpacerItemComponent>(height));
        }
        else if (hasId)
        {
            const int number = counter++;
            if (disabledItemClickable)
                menu.addColouredItem(number, text, colour, true, checked, nullptr);
            else
                menu.addItem(number, text, !disabled, checked);
        }
        else
            menu.addCustomItem(-1, std::make_unique<ui::CustomHeaderItemComponent>(text, look));
        lua_settop(L, item - 1); // the key stays for lua_next
    }
}

int showContextMenu(LuaReference items, LuaReference callback, LuaReference style)
{
    lua_State *L = items.state();
    auto look = std::make_shared<ui::ContextMenuLook>();
    look->menuFont = juce::Font();
    bool disabledItemClickable = false;
    juce::Colour disabledColour = defaultDisabledText;
    bool positioned = false;
    juce::Point<int> target;

    const int top = lua_gettop(L);
    style.push();
    // Stack indices start at 1, so 0 can stand for a style that is not a table; the defaults then
    // apply.
    const int styleIndex = lua_istable(L, -1) ? lua_gettop(L) : 0;
    look->setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0x00000000));
    look->backgroundColour = defaultBackground;
    if (styleIndex != 0)
    {
        lua_getfield(L, styleIndex, "disabledItemClickable");
        disabledItemClickable = lua_isboolean(L, -1)             ? lua_toboolean(L, -1) != 0
                                : lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) != 0
                                                                 : false;
        lua_getfield(L, styleIndex, "backgroundColor");
        scriptColour(L, -1, look->backgroundColour);
        lua_getfield(L, styleIndex, "disabledTextColor");
        scriptColour(L, -1, disabledColour);
        lua_getfield(L, styleIndex, "font");
        if (const ScriptFont *font = scriptFont(L, -1))
            look->menuFont = font->font;
        lua_getfield(L, styleIndex, "x");
        lua_getfield(L, styleIndex, "y");
        // x and y count only when both are numbers.
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TNUMBER)
        {
            positioned = true;
            target = {scriptInteger(L, -2, 0), scriptInteger(L, -1, 0)};
        }
        lua_settop(L, styleIndex);
    }
    applyStyleColour(*look, L, styleIndex, "textColor", juce::PopupMenu::textColourId, defaultText);
    applyStyleColour(*look, L, styleIndex, "highlightColor",
                     juce::PopupMenu::highlightedBackgroundColourId, defaultHighlight);
    applyStyleColour(*look, L, styleIndex, "highlightTextColor",
                     juce::PopupMenu::highlightedTextColourId, defaultHighlightText);
    applyStyleColour(*look, L, styleIndex, "headerTextColor", juce::PopupMenu::headerTextColourId,
                     defaultHeaderText);
    // Read back from the look, which now holds either the style's colour or the default.
    const juce::Colour textColour = look->findColour(juce::PopupMenu::textColourId);
    lua_settop(L, top);

    juce::PopupMenu menu;
    menu.setLookAndFeel(look.get());
    items.push();
    if (!lua_istable(L, -1))
    {
        // Returns before the callback object exists, so the script's function is not called.
        lua_settop(L, top);
        return -1;
    }
    int counter = 1;
    buildContextMenu(L, menu, *look, counter, disabledItemClickable, textColour, disabledColour);
    lua_settop(L, top);

    LuaComponent *component = requireLuaComponent(L);
    // The style's position is relative to the component: x 10 and y 20 in a component at screen
    // position 300, 200 give 310, 220.
    if (positioned)
        target += component->getScreenPosition();
    const juce::Rectangle<int> area(target.x, target.y, 80, 1);
    callback.push();
    const bool isFunction = lua_isfunction(L, -1);
    lua_settop(L, top);
    auto *finished = new ui::ContextMenuCallback(component, callback, isFunction, look);
    // Has to be found out beforehand: for an empty menu JUCE opens no window and deletes the
    // callback object inside showMenuAsync, after which the pointer must not be used. An empty
    // item table thus also returns 0, but the script's function is not called.
    const bool shows = menu.getNumItems() > 0;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(area), finished);
    // showMenuAsync has already made its window modal, so the current modal component is this
    // menu.
    if (shows)
        finished->setMenuWindow(juce::Component::getCurrentlyModalComponent());
    return 0;
}

void registerContextMenu(lua_State *L)
{
    LuaIntf::LuaBinding(L)
        .beginModule("qel")
        .addFunction("ShowContextMenu", showContextMenu)
        .endModule();
}
} // namespace qel
