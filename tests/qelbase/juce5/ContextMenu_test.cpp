// Context menus opened by the script through qel.ShowContextMenu: numbering, choices and
// dismissals reaching the script's function, the menu's drawing on the virtual display, and the
// menu outliving neither a failing callback nor its component.
#include "platform/critical_section.h"
#include "qelbase/juce5/ContextMenu.h"
#include "tests/qelbase/juce5/ScriptHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace
{
using script_harness::Editor;

// Every call of pick adds its number, and picks() joins them in order: "2 0" is a choice of item 2
// followed by a dismissal, and an empty text means that pick was never called.
const char *const recorder = R"(
chosen = {}
function pick(n) chosen[#chosen + 1] = tostring(n) end
function picks() return table.concat(chosen, ' ') end
)";

// The result of a menu is delivered through the message loop, so a test must run the loop before
// it looks at what the callback received.
void pump(int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Null when no menu is open; the tests use it to check both states.
juce::Component *openMenu()
{
    return juce::Component::getCurrentlyModalComponent();
}

// Each item of the menu built from the Lua description: text, number and state.
std::vector<std::string> describe(const juce::PopupMenu &menu)
{
    std::vector<std::string> lines;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next())
    {
        const juce::PopupMenu::Item &item = it.getItem();
        std::string line;
        // Ordinary items have no custom component. dynamic_cast turns their null pointer into
        // null, and they fall through to the last branch.
        if (auto *header =
                dynamic_cast<qel::ui::CustomHeaderItemComponent *>(item.customComponent.get()))
            line = "header " + header->getName().toStdString();
        else if (auto *spacer =
                     dynamic_cast<qel::ui::CustomSpacerItemComponent *>(item.customComponent.get()))
            line = "spacer " + std::to_string(spacer->itemHeight);
        else if (auto *separator = dynamic_cast<qel::ui::CustomSeparatorItemComponent *>(
                     item.customComponent.get()))
            line = "separator " + std::to_string(separator->itemHeight);
        else
        {
            line = item.text.toStdString() + " " + std::to_string(item.itemID) +
                   (item.isEnabled ? " on" : " off") + (item.isTicked ? " ticked" : "");
            // A default-constructed colour means that none was set. Otherwise the colour is added
            // with its alpha, as in "A 1 on FFFFFFFF".
            if (item.colour != juce::Colour())
                line += " " + item.colour.toDisplayString(true).toStdString();
            if (item.subMenu != nullptr)
            {
                // Sub-menus are described by recursion inside brackets, each entry closed by a
                // semicolon: "S 3 on [X 1 on;Y 2 on;]".
                line += " [";
                for (const std::string &sub : describe(*item.subMenu))
                    line += sub + ";";
                line += "]";
            }
        }
        // Headers, spacers and separators should carry the id -1. Any other id adds a word that no
        // expected line contains, so the comparison fails.
        if (item.customComponent != nullptr)
            line += item.itemID == -1 ? "" : " numbered";
        lines.push_back(line);
    }
    return lines;
}

// Leaves the item table on top of the Lua stack for buildContextMenu and numbers from 1. White and
// grey are the enabled and disabled text colours, which show up on the items only when clickable
// is true.
std::vector<std::string> build(Editor &e, const std::string &items, bool clickable)
{
    EXPECT_EQ(luaL_dostring(e.L, ("return " + items).c_str()), 0);
    qel::ui::ContextMenuLook look;
    juce::PopupMenu menu;
    int counter = 1;
    qel::buildContextMenu(e.L, menu, look, counter, clickable, juce::Colour(0xffffffff),
                          juce::Colour(0xff888888));
    // The menu is complete by now, so the stack can be emptied before describing it.
    lua_settop(e.L, 0);
    return describe(menu);
}

TEST(ContextMenu, ItemsAreNumberedByOneCounterAcrossTheTree)
{
    Editor e;
    // The value of id is not the number an item gets: true, 1 and 0 all just ask for the next one,
    // giving 1, 2 and 3. An entry with a title but no id becomes a header. The disabled function
    // receives the item itself.
    const std::string six = "{{'A', id = true}, {'-'}, {'B', id = 1, checked = true}, "
                            "{'Header'}, {'--', spaceHeight = 10}, {'C', id = 0, disabled = "
                            "function(item) return item[1] == 'C' end}}";
    EXPECT_EQ(build(e, six, false),
              (std::vector<std::string>{"A 1 on", "separator 9", "B 2 on ticked", "header Header",
                                        "spacer 10", "C 3 off"}));
    // Disabled items stay choosable in the disabled colour.
    EXPECT_EQ(build(e, six, true),
              (std::vector<std::string>{"A 1 on FFFFFFFF", "separator 9", "B 2 on ticked FFFFFFFF",
                                        "header Header", "spacer 10", "C 3 on FF888888"}));
    // The entries of a sub-menu are numbered before the item that holds it: X and Y take 1 and 2,
    // S takes 3 and Z goes on with 4. The last entry shows that a spacer without spaceHeight is 3
    // high.
    EXPECT_EQ(
        build(e,
              "{{'S', id = 1, submenu = {{'X', id = 1}, {'Y', id = 1}}}, {'Z', id = 1}, "
              "{'-', height = 4}, {'--'}}",
              false),
        (std::vector<std::string>{"S 3 on [X 1 on;Y 2 on;]", "Z 4 on", "separator 4", "spacer 3"}));
    // An entry that is no table is skipped; a sub-menu without number and items is disabled.
    EXPECT_EQ(
        build(e, "{'oops', {'A', id = 1}, {'E', submenu = {}}, {12, id = 1}}", true),
        (std::vector<std::string>{"A 1 on FFFFFFFF", "E 0 off FFFFFFFF []", "12 2 on FFFFFFFF"}));
}

TEST(ContextMenu, DescriptionErrorsComeBackToTheScript)
{
    Editor e;
    ASSERT_EQ(e.run(recorder), "");
    // pcall returns false and the message; select(2, ...) drops the false, so e.value yields the
    // message alone. The error thrown by checked keeps its text and gains a traceback.
    const std::string failing =
        e.value("select(2, pcall(qel.ShowContextMenu, {{'A', id = 1, checked = function() "
                "error('no tick') end}}, pick))");
    EXPECT_NE(failing.find("no tick"), std::string::npos) << failing;
    EXPECT_NE(failing.find("stack traceback"), std::string::npos) << failing;
    // The title here is a table, which cannot serve as text.
    const std::string untitled =
        e.value("select(2, pcall(qel.ShowContextMenu, {{{}, id = 1}}, pick))");
    EXPECT_NE(untitled.find("bad argument #1"), std::string::npos) << untitled;
    // Neither failing description may leave a menu open.
    EXPECT_EQ(openMenu(), nullptr);
}

TEST(ContextMenu, ChoiceAndDismissalReachTheCallbackOnce)
{
    Editor e;
    ASSERT_EQ(e.run(recorder), "");
    // ShowContextMenu does not wait for the choice. It returns 0 at once, or -1 when its first
    // argument is no table.
    const char *const show = "qel.ShowContextMenu({{'A', id = 1}, {'B', id = 1}, {'C', id = 1}}, "
                             "pick, {x = 10, y = 20})";
    ASSERT_EQ(e.value(show), "0");
    ASSERT_NE(openMenu(), nullptr);
    // Ending the modal state with 2 stands for a click on item 2, as the modal result is the
    // item's number.
    openMenu()->exitModalState(2);
    pump();
    EXPECT_EQ(e.value("picks()"), "2");
    ASSERT_EQ(e.value(show), "0");
    // A dismissal reaches the callback as 0, a number that no choosable item has.
    juce::PopupMenu::dismissAllActiveMenus();
    pump();
    EXPECT_EQ(e.value("picks()"), "2 0");
    EXPECT_EQ(openMenu(), nullptr);

    // No table: nothing shown, never called back. No items: shown as nothing, never called back.
    EXPECT_EQ(e.value("qel.ShowContextMenu('A', pick)"), "-1");
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_EQ(e.value("qel.ShowContextMenu({}, pick)"), "0");
    EXPECT_EQ(openMenu(), nullptr);
    // A callback that is no function drops the choice.
    EXPECT_EQ(e.value("qel.ShowContextMenu({{'A', id = 1}}, 5)"), "0");
    ASSERT_NE(openMenu(), nullptr);
    // The item is chosen, but 5 cannot be called, so the record stays as it was.
    openMenu()->exitModalState(1);
    pump();
    EXPECT_EQ(e.value("picks()"), "2 0");
}

// The rows of the open menu window, top to bottom, in the window's coordinates.
std::vector<juce::Rectangle<int>> rowsOf(juce::Component &window)
{
    // Walks down through wrappers with a single child to the component that holds the rows. The
    // menu needs at least two rows: with only one, the walk would go on into the row itself.
    juce::Component *holder = &window;
    while (holder->getNumChildComponents() == 1)
        holder = holder->getChildComponent(0);
    std::vector<juce::Rectangle<int>> rows;
    // Converted to the window's coordinates, so that the rectangles can index a snapshot of the
    // window.
    for (juce::Component *child : holder->getChildren())
        rows.push_back(window.getLocalArea(holder, child->getBounds()));
    std::sort(rows.begin(), rows.end(), [](auto a, auto b) { return a.getY() < b.getY(); });
    return rows;
}

// Green tells text from background here: the background is pure red, so any green in a row comes
// from what is drawn over it.
struct RowColours
{
    int brightestGreen = 0;
    bool hasExact = false;
};

// Leaves out 18 pixels at the left and 4 at the right of the row. Callers that only want the
// brightness pass 0 as the exact colour and ignore hasExact.
RowColours coloursIn(const juce::Image &image, juce::Rectangle<int> row, juce::uint32 exact)
{
    RowColours found;
    for (int y = row.getY(); y < row.getBottom(); ++y)
        for (int x = row.getX() + 18; x < row.getRight() - 4; ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            found.brightestGreen = std::max(found.brightestGreen, (int)c.getGreen());
            found.hasExact = found.hasExact || c.getARGB() == exact;
        }
    return found;
}

TEST(ContextMenu, StyleColoursPaintTheOpenMenu)
{
    Editor e;
    ASSERT_EQ(e.run(recorder), "");
    for (const bool clickable : {false, true})
    {
        // Style colours are written as red, green, blue, alpha, while getARGB puts alpha first:
        // 0xff0000ff is read back as 0xffff0000, and 0x00ff00ff as 0xff00ff00.
        ASSERT_EQ(e.value(std::string("qel.ShowContextMenu({{'Alpha lll', id = 1}, {'Header "
                                      "lll'}, {'Charlie lll', id = 1, disabled = true}}, pick, "
                                      "{backgroundColor = 0xff0000ff, disabledTextColor = "
                                      "0x00ff00ff, disabledItemClickable = ") +
                          (clickable ? "1" : "false") + "})"),
                  "0");
        juce::Component *window = openMenu();
        ASSERT_NE(window, nullptr);
        const std::vector<juce::Rectangle<int>> rows = rowsOf(*window);
        ASSERT_EQ(rows.size(), 3u);
        const juce::Image shot = window->createComponentSnapshot(window->getLocalBounds());
        // The rounded background in opaque red, beside the text.
        EXPECT_EQ(shot.getPixelAt(rows[0].getRight() - 3, rows[0].getCentreY()).getARGB(),
                  0xffff0000u);
        // Enabled text is white, so its fully covered pixels reach a green of 255.
        EXPECT_EQ(coloursIn(shot, rows[0], 0).brightestGreen, 255);
        // Headers in their default grey.
        EXPECT_TRUE(coloursIn(shot, rows[1].withX(rows[1].getX() - 12), 0xffaaaaaau).hasExact);
        const RowColours disabled = coloursIn(shot, rows[2], 0xff00ff00u);
        if (clickable)
            EXPECT_TRUE(disabled.hasExact);
        else
        {
            // White at opacity 0.3 over red.
            EXPECT_GT(disabled.brightestGreen, 40);
            // Full coverage gives 0.3 * 255, about 77. Text drawn at full strength would exceed
            // 80, and a missing text would stay at 0.
            EXPECT_LE(disabled.brightestGreen, 80);
        }
        // Closes the menu and lets the loop deliver the 0, so that the next pass opens its own
        // menu; the two passes together record "0 0".
        window->exitModalState(0);
        pump();
    }
    EXPECT_EQ(e.value("picks()"), "0 0");
}

TEST(ContextMenu, ColourNumbersAreReducedModuloTwoToThe32)
{
    // -1 wraps to 2^32 - 1, which is opaque white. 1e300 is a multiple of 2^32 as a double, so it
    // leaves 0. NaN, infinity and a number given as a string fall back to the default background.
    const struct
    {
        const char *number;
        juce::uint32 background;
    } cases[] = {
        {"0xff0000ff", 0xffff0000u},
        {"0xff0000ff + 3 * 2^32", 0xffff0000u},
        {"0xff0000ff - 2^32", 0xffff0000u},
        {"-1", 0xffffffffu},
        {"1e300", 0x00000000u},
        {"0/0", 0xff333333u},
        {"math.huge", 0xff333333u},
        {"'0xff0000ff'", 0xff333333u},
    };
    Editor e;
    for (const auto &c : cases)
    {
        ASSERT_EQ(e.value(std::string("qel.ShowContextMenu({{'A', id = 1}}, nil, "
                                      "{backgroundColor = ") +
                          c.number + "})"),
                  "0");
        ASSERT_NE(openMenu(), nullptr);
        // The colour is read from the look of the open menu, so no pixels have to be compared.
        auto *look = dynamic_cast<qel::ui::ContextMenuLook *>(&openMenu()->getLookAndFeel());
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->backgroundColour.getARGB(), c.background) << c.number;
        openMenu()->exitModalState(0);
        pump(20);
    }
}

TEST(ContextMenu, FailingCallbackLeavesTheLockFreeAndTheMenusWorking)
{
    Editor e;
    ASSERT_EQ(e.run(recorder), "");
    ASSERT_EQ(e.value("qel.ShowContextMenu({{'A', id = 1}}, function(n) error('bad choice') "
                      "end)"),
              "0");
    openMenu()->exitModalState(1);
    pump();
    bool entered = false;
    // The attempt is made from another thread because a re-entrant lock would let this one in
    // again even if it still held it. The join comes before entered is read.
    std::thread other(
        [&]
        {
            entered = critical_section_try_enter(e.component->getLock());
            if (entered)
                critical_section_leave(e.component->getLock());
        });
    other.join();
    EXPECT_TRUE(entered);
    // A second menu must still open and report its choice after the first callback has failed.
    ASSERT_EQ(e.value("qel.ShowContextMenu({{'A', id = 1}}, pick)"), "0");
    openMenu()->exitModalState(1);
    pump();
    EXPECT_EQ(e.value("picks()"), "1");
}

TEST(ContextMenu, MenuOfAComponentThatGoesIsDismissedWithoutCallingBack)
{
    Editor e;
    ASSERT_EQ(e.run(recorder), "");
    ASSERT_EQ(e.value("qel.ShowContextMenu({{'A', id = 1}}, pick)"), "0");
    ASSERT_NE(openMenu(), nullptr);
    // The component goes while its menu is open, but the Lua state stays usable, so picks() can
    // still show that nothing was recorded.
    e.component.reset();
    pump();
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_EQ(e.value("picks()"), "");
}
} // namespace
