/*
 * Turns a flat Lua table of opcodes and operands into JUCE drawing calls. paintDrawingList wraps
 * runDrawingList in a protected call; that one walks the table, asks operandCount how many entries
 * follow an opcode, pushes them on the Lua stack and hands them to runOperation through an
 * Operands view. The stack positions are the contract between these steps: operand k sits k places
 * above the list until the operation is over. Clips persist from one operation to the next, and
 * SavedStates undoes them when the list ends.
 */
#include "qelbase/juce5/DrawingList.h"

#include "qelbase/juce5/GUIRuntime.h"
#include "qelbase/juce5/ScriptNumbers.h"
#include "qelbase/juce5/ScriptValues.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <stdint.h>
#include <stdio.h>

namespace qel
{
namespace
{
// Geometry stays well inside the range in which JUCE's fixed-point rasteriser (8 bits of fraction
// in an int) and its rectangle arithmetic are exact; nothing can be seen beyond it anyway.
constexpr double largestCoordinate = 1 << 20;
// Arcs are flattened in steps of 0.05 radians: angles stay where a float still resolves such a
// step, and a span stays a few hundred turns at most.
constexpr double largestAngle = 1000.0;

double clampTo(double d, double limit)
{
    // NaN has to be caught first: std::min would return the limit for it, so it would pass as the
    // largest value.
    if (std::isnan(d))
        return 0.0;
    return std::max(-limit, std::min(limit, d));
}

// A view of one operation's operands on the Lua stack, numbered from 1. The plain number readers
// turn a value that is not a number into 0 and clamp the rest; optional and image raise Lua errors
// instead. It owns nothing and is valid only until the caller resets the stack.
struct Operands
{
    lua_State *L;
    int base;      // stack index just below the first operand
    int operation; // entry index of the opcode, for the messages

    // lua_isnumber also accepts a string that reads as a number, so such an entry counts as its
    // value.
    bool isNumber(int k) const { return lua_isnumber(L, base + k) != 0; }
    double raw(int k) const { return isNumber(k) ? lua_tonumber(L, base + k) : 0.0; }
    int integer(int k) const { return saturatedInt(raw(k)); }
    float number(int k) const { return (float)clampTo(raw(k), (double)FLT_MAX); }
    // Whole pixels, by way of integer; length keeps the fraction.
    int coordinate(int k) const { return (int)clampTo((double)integer(k), largestCoordinate); }
    float length(int k) const { return (float)clampTo(raw(k), largestCoordinate); }
    float angle(int k) const { return (float)clampTo(raw(k), largestAngle); }
    float optional(int k, float fallback) const
    {
        // Only nil takes the fallback; another value that is not a number raises a Lua error here,
        // where length would read 0. The fallback is clamped like a given value.
        const double d = luaL_optnumber(L, base + k, (lua_Number)fallback);
        return (float)clampTo(d, largestCoordinate);
    }
    juce::Colour colour(int k) const
    {
        // Four entries in the order red, green, blue, alpha. Only the low byte counts, so values
        // wrap rather than saturate: 256 becomes 0 and -1 becomes 255.
        return juce::Colour((juce::uint8)(integer(k) & 0xFF), (juce::uint8)(integer(k + 1) & 0xFF),
                            (juce::uint8)(integer(k + 2) & 0xFF),
                            (juce::uint8)(integer(k + 3) & 0xFF));
    }
    juce::Rectangle<float> box(int k) const
    {
        return {length(k), length(k + 1), length(k + 2), length(k + 3)};
    }
    juce::Rectangle<int> intBox(int k) const
    {
        return {coordinate(k), coordinate(k + 1), coordinate(k + 2), coordinate(k + 3)};
    }
    const juce::Image &image(int k, const char *what) const
    {
        const juce::Image *image = checkBitmap(L, base + k);
        // luaL_error does not return, so the dereference below is reached only with a valid image.
        if (image == nullptr || !image->isValid())
            luaL_error(L, "%s: invalid image provided at operation %d.", what, operation);
        return *image;
    }
};

// The number of entries that follow an opcode, or -1 for an unknown one. It must cover the highest
// operand that runOperation reads for the opcode, and it also sets where the next opcode is looked
// for: a wrong count here makes the rest of the list be read out of step. A new opcode needs a
// case in both switches.
int operandCount(int opcode)
{
    switch (opcode)
    {
        case 0:
            return 4;
        case 10:
            return 0;
        case 20:
            return 3;
        case 30:
            return 5;
        case 100:
        case 110:
        case 120:
        case 200:
            return 9;
        case 150:
            return 6;
        case 210:
        case 270:
        case 300:
            return 10;
        case 220:
            return 11;
        case 250:
            return 8;
        case 251:
            return 16;
        case 260:
            return 9;
        case 261:
            return 17;
        case 310:
            return 13;
        case 410:
            return 17;
        default:
            return -1;
    }
}

// Saves and restores of one list, kept balanced so the painter around it finds its own state.
class SavedStates
{
public:
    // This first save keeps the painter's own state and gives restart a state to go back to, even
    // before any operation has saved one.
    explicit SavedStates(juce::Graphics &graphics) : g(graphics) { save(); }
    ~SavedStates()
    {
        for (; depth > 0; --depth)
            g.restoreState();
    }
    SavedStates(const SavedStates &) = delete;
    SavedStates &operator=(const SavedStates &) = delete;

    void save()
    {
        g.saveState();
        ++depth;
    }
    // Back to the last saved state, saved again.
    void restart()
    {
        // The depth stays the same, so the destructor still restores as often as was saved.
        g.restoreState();
        g.saveState();
    }

private:
    juce::Graphics &g;
    int depth = 0;
};

// Single pixels from `start` onwards along one axis; ends at the clip's far edge.
void drawDottedLine(juce::Graphics &g, const Operands &o, bool horizontal)
{
    // Held in 64 bits because start plus length, or dash plus gap, can exceed an int.
    const int64_t x = o.integer(1), y = o.integer(2), length = o.integer(3);
    const int64_t dash = o.integer(8), gap = o.integer(9);
    if (length <= 0 || dash < 1)
        return;
    g.setColour(o.colour(4));
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int64_t clipStart = horizontal ? clip.getX() : clip.getY();
    const int64_t clipEnd = horizontal ? clip.getRight() : clip.getBottom();
    const int64_t fixed = horizontal ? y : x;
    // The length covers gaps as well as dashes. Length 10, dash 3 and gap 2 from 0 draw pixels 0
    // to 2 and 5 to 7, and the budget runs 10, 7, 5, 2, 0.
    const int64_t cycle = dash + gap;
    int64_t p = horizontal ? x : y, budget = length;
    if (cycle >= 1 && p + cycle <= clipStart)
    {
        // Whole cycles before the clip draw nothing that can be seen.
        const int64_t skipped = std::min((clipStart - p) / cycle, budget / cycle);
        // With start 0, length 100, dash 3, gap 2 and a clip starting at 12, two cycles are
        // skipped: p becomes 10 and the budget 90. Moving by whole cycles keeps the dash pattern
        // in phase.
        p += skipped * cycle;
        budget -= skipped * cycle;
    }
    while (budget > 0 && p < clipEnd)
    {
        for (int64_t i = 0; i < dash && budget > 0; ++i, ++p, --budget)
            if (horizontal)
                g.fillRect((int)p, (int)fixed, 1, 1);
            else
                g.fillRect((int)fixed, (int)p, 1, 1);
        // A cycle that does not advance would never end: it draws its one dash.
        if (cycle < 1)
            break;
        p += gap;
        budget -= gap;
    }
}

juce::Path evenOddPath()
{
    juce::Path path;
    // Under the even-odd rule a shape inside another cuts a hole whatever direction the two run
    // in; the ring and the cut-out clip below depend on it.
    path.setUsingNonZeroWinding(false);
    return path;
}

void drawRoundedOutline(juce::Graphics &g, const Operands &o, bool softwareRenderer)
{
    const juce::Rectangle<float> outer = o.box(1);
    const float t = o.length(9), radius = o.length(10);
    if (!softwareRenderer)
    {
        // The stroke is centred on its path, so the box shrinks by half the thickness to keep the
        // outline inside it.
        g.drawRoundedRectangle(outer.reduced(t / 2), radius, t);
        return;
    }
    // Here the outline is a filled rounded box, with a clip that leaves out its inside. The colour
    // was set by the caller.
    juce::Path path = evenOddPath();
    path.addRectangle(outer);
    const juce::Rectangle<float> inner = outer.reduced(t);
    // Radius 10 with thickness 4 gives an inner radius of 8; radius 1 with thickness 4 gives 0,
    // and the hole is a plain rectangle.
    const float innerRadius = std::max(radius - t / 2, 0.0f);
    if (innerRadius > 0)
        path.addRoundedRectangle(inner, innerRadius);
    else
        path.addRectangle(inner);
    g.saveState();
    g.reduceClipRegion(path);
    g.fillRoundedRectangle(outer, radius);
    g.restoreState();
}

// Gradient end points default to the box's top and bottom edge.
void setGradient(juce::Graphics &g, const Operands &o, int colours, int points,
                 const juce::Rectangle<float> &box)
{
    // With no points given, both x values are the box's left edge, so the gradient runs straight
    // down. The second colour starts four operands after the first.
    const float x1 = o.optional(points, box.getX()), y1 = o.optional(points + 1, box.getY());
    const float x2 = o.optional(points + 2, box.getX());
    const float y2 = o.optional(points + 3, box.getBottom());
    g.setGradientFill(
        juce::ColourGradient(o.colour(colours), x1, y1, o.colour(colours + 4), x2, y2, false));
}

void drawImagePart(juce::Graphics &g, const Operands &o, const juce::Image &image, bool alphaOnly)
{
    // Operands 2 to 5 are the target rectangle and 6 to 9 the part of the image; it is scaled when
    // their sizes differ. With alphaOnly the image serves as a mask for the current colour.
    g.drawImage(image, o.coordinate(2), o.coordinate(3), o.coordinate(4), o.coordinate(5),
                o.coordinate(6), o.coordinate(7), o.coordinate(8), o.coordinate(9), alphaOnly);
}

void drawText(juce::Graphics &g, const Operands &o)
{
    lua_State *L = o.L;
    const int x = o.coordinate(1);
    const float y = o.length(2), width = o.length(3);
    size_t textLength = 0;
    // lua_isstring is also true for a number, which lua_tolstring then converts in its stack slot,
    // not in the list. The bytes stay valid while that slot is on the stack.
    const char *bytes =
        lua_isstring(L, o.base + 8) ? lua_tolstring(L, o.base + 8, &textLength) : "";
    const int justification = (int)luaL_checkinteger(L, o.base + 9);
    if (justification < 1 || justification > 3)
        luaL_argerror(L, o.base + 9, "expected justification integer 1, 2 or 3");
    const ScriptFont *font = checkFont(L, o.base + 10);
    const float height = o.optional(11, 0.0f);
    // The values of operands 12 to 14 are dropped, but reading them still raises the Lua error for
    // a wrong type. These checks come before the return for empty text, so a bad list fails
    // whatever its text is.
    o.optional(12, 0.0f);
    o.optional(13, 1.0f);
    luaL_optstring(L, o.base + 14, "");
    const bool fit = lua_toboolean(L, o.base + 16) != 0;
    const float scale = o.optional(17, 1.0f);
    if (textLength == 0 || font == nullptr)
        return;
    g.setColour(o.colour(4));
    const juce::String text = juce::String::fromUTF8(bytes, (int)textLength);
    static const juce::Justification layouts[] = {juce::Justification::topLeft,
                                                  juce::Justification::centredTop,
                                                  juce::Justification::topRight};
    const juce::Justification layout = layouts[justification - 1];
    const auto down = juce::AffineTransform::translation(0, font->verticalOffset);
    juce::GlyphArrangement glyphs;
    if (!fit)
    {
        // addJustifiedText takes the baseline, hence the added ascent; addFittedText below takes
        // the top of a box.
        glyphs.addJustifiedText(font->font, text, (float)x, y + font->font.getAscent(), width,
                                layout);
        glyphs.draw(g, down);
    }
    else if (scale == 1.0f)
    {
        glyphs.addFittedText(font->font, text, (float)x, y, width, height, layout, 1, 1.0f);
        glyphs.draw(g, down);
    }
    else
    {
        // Laid out at 0 so that the scaling does not move the start of the text, then shifted into
        // place. With x 100 and scale 0.5, a glyph at 20 lands at 20 * 0.5 + 99.6 = 109.6. The
        // width applies before scaling.
        glyphs.addFittedText(font->font, text, 0, y, width, height, layout, 1, 1.0f);
        glyphs.draw(g, down.scaled(scale, 1.0f).translated((float)x - 0.4f, 0));
    }
}

// One operation; false after an unknown opcode.
bool runOperation(juce::Graphics &g, SavedStates &states, int opcode, const Operands &o,
                  bool softwareRenderer)
{
    switch (opcode)
    {
        case 0:
            // Replaces the clip of the previous opcode 0 instead of narrowing it further.
            states.restart();
            g.reduceClipRegion(o.intBox(1));
            return true;
        case 10:
            return true;
        case 20:
        {
            const juce::Image &image = o.image(1, "ReduceClippingArea");
            // A later opcode 0 goes back to the state saved here, not to the list's first one.
            // After clip A, this mask and then clip B, the clip is A and B together, without the
            // mask. The depth added here is undone only by the destructor.
            states.save();
            states.save();
            g.reduceClipRegion(image, juce::AffineTransform::translation((float)o.coordinate(2),
                                                                         (float)o.coordinate(3)));
            return true;
        }
        case 30:
        {
            // The clip's bounds with the hole inside them, filled even-odd, leave everything but
            // the hole. A part of the hole outside the bounds adds nothing, since the clip can
            // only shrink.
            juce::Path path = evenOddPath();
            path.addRectangle(g.getClipBounds());
            const juce::Rectangle<int> hole = o.intBox(1);
            const float radius = o.length(5);
            if (radius > 0)
                path.addRoundedRectangle(hole.toFloat(), radius);
            else
                path.addRectangle(hole);
            states.save();
            states.save();
            g.reduceClipRegion(path);
            return true;
        }
        case 100:
            g.setColour(o.colour(5));
            g.drawLine(o.length(1), o.length(2), o.length(3), o.length(4), o.length(9));
            return true;
        case 110:
        case 120:
            drawDottedLine(g, o, opcode == 110);
            return true;
        case 150:
            g.setColour(o.colour(3));
            g.fillRect(o.coordinate(1), o.coordinate(2), 1, 1);
            return true;
        case 200:
            g.setColour(o.colour(5));
            g.drawRect(o.box(1), o.length(9));
            return true;
        case 210:
            g.setColour(o.colour(5));
            if (o.length(10) <= 0)
                g.drawRect(o.box(1), o.length(9));
            else
                drawRoundedOutline(g, o, softwareRenderer);
            return true;
        case 220:
        {
            const float t = o.length(11);
            const juce::Rectangle<float> box = o.box(1);
            juce::Path arc;
            // Inset by half the thickness on each side, as the stroke is centred: a box 100 wide
            // with thickness 10 gives an arc 90 wide, starting 5 further in. JUCE takes the angles
            // in radians, clockwise from the top.
            arc.addArc(box.getX() + t / 2, box.getY() + t / 2, box.getWidth() - t,
                       box.getHeight() - t, o.angle(9), o.angle(10), true);
            g.setColour(o.colour(5));
            g.strokePath(arc, juce::PathStrokeType(t));
            return true;
        }
        case 250:
            g.setColour(o.colour(5));
            g.fillRect(o.box(1));
            return true;
        case 251:
            setGradient(g, o, 5, 13, o.box(1));
            g.fillRect(o.box(1));
            return true;
        case 260:
            g.setColour(o.colour(5));
            if (o.length(9) <= 0)
                g.fillRect(o.box(1));
            else
                g.fillRoundedRectangle(o.box(1), o.length(9));
            return true;
        case 261:
            setGradient(g, o, 5, 14, o.box(1));
            g.fillRoundedRectangle(o.box(1), o.length(13));
            return true;
        case 270:
        {
            const juce::Rectangle<float> box = o.box(1);
            juce::Path pie;
            pie.addPieSegment(box, o.angle(9), o.angle(10), 0.0f);
            g.setColour(o.colour(5));
            g.fillPath(pie);
            return true;
        }
        case 300:
        {
            const juce::Image &image = o.image(1, "DrawImage");
            // The operand runs from 0 to 255, so 51 gives an opacity of 0.2; values outside the
            // range are limited to its ends.
            g.setOpacity(juce::jlimit(0.0f, 1.0f, (float)o.integer(10) / 255.0f));
            drawImagePart(g, o, image, false);
            return true;
        }
        case 310:
        {
            const juce::Image &image = o.image(1, "FillImageAlpha");
            g.setColour(o.colour(10));
            drawImagePart(g, o, image, true);
            return true;
        }
        case 410:
            drawText(g, o);
            return true;
        default:
            return false;
    }
}

int readListInteger(lua_State *L, int index)
{
    // Anything but a number reads as 0, which as an opcode means a new clip and as the list's n
    // means nothing to draw.
    return lua_isnumber(L, index) ? saturatedInt(lua_tonumber(L, index)) : 0;
}
} // namespace

void runDrawingList(lua_State *L, juce::Graphics &g, bool softwareRenderer)
{
    const int list = lua_gettop(L);
    SavedStates states(g);
    // Room for the operands of the longest operation, 17, and for what the readers push on top.
    luaL_checkstack(L, 30, "drawing list");
    lua_getfield(L, list, "n");
    const int64_t n = readListInteger(L, -1);
    lua_pop(L, 1);
    const int64_t filled = (int64_t)lua_objlen(L, list);
    // A process that ends under the message thread stops its painting at once.
    for (int64_t i = 1; i <= n && !processEndsUnderTheMessageThread();)
    {
        lua_rawgeti(L, list, (int)i);
        // Both tests are needed: a nil inside the table is a hole that reads as opcode 0, and a
        // value beyond the reported length is still run.
        const bool missing = lua_isnil(L, -1) && i > filled;
        const int opcode = readListInteger(L, -1);
        lua_pop(L, 1);
        if (missing)
        {
            // Past the table's end every entry reads as nil: opcode 0 with four zeros, again and
            // again. The clip becomes empty once, and nothing after it could draw.
            states.restart();
            g.reduceClipRegion(juce::Rectangle<int>());
            break;
        }
        const int count = operandCount(opcode);
        if (count < 0)
        {
            // Without an operand count the next opcode cannot be found, so the list ends here.
            fprintf(stderr, "UNKNOWN GC OPERATION: %d\n", opcode);
            break;
        }
        // Exactly count values are pushed, nil standing in for an index no int can hold, so
        // operand k is at list + k in every case.
        for (int k = 1; k <= count; ++k)
            if (i + k <= INT_MAX)
                lua_rawgeti(L, list, (int)(i + k));
            else
                lua_pushnil(L);
        const Operands operands{L, list, (int)i};
        runOperation(g, states, opcode, operands, softwareRenderer);
        // Drops the operands and whatever the operation left above them, so the next operation's
        // operands start at list + 1 again.
        lua_settop(L, list);
        i += 1 + count;
    }
    lua_settop(L, list);
}

namespace
{
// Carries the C++ arguments through lua_pcall as a light userdata. It lives on the caller's C++
// stack, which outlasts the call.
struct PaintCall
{
    juce::Graphics *g;
    bool softwareRenderer;
};

int runPaintCall(lua_State *L)
{
    auto *call = static_cast<PaintCall *>(lua_touserdata(L, 1));
    // Leaves the list on top, where runDrawingList expects it.
    lua_settop(L, 2);
    runDrawingList(L, *call->g, call->softwareRenderer);
    return 0;
}
} // namespace

void paintDrawingList(lua_State *L, juce::Graphics &g, bool softwareRenderer)
{
    // The stack height without the list; each way out resets to it, which pops the list and any
    // error message.
    const int top = lua_gettop(L) - 1;
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    PaintCall call{&g, softwareRenderer};
    lua_pushcfunction(L, runPaintCall);
    // The two inserts order the stack as function, call, list, as lua_pcall needs it.
    lua_insert(L, -2);
    lua_pushlightuserdata(L, &call);
    lua_insert(L, -2);
    if (lua_pcall(L, 2, 0, 0) != 0)
    {
        // lua_tostring gives null for an error object that is neither a string nor a number.
        const char *message = lua_tostring(L, -1);
        fprintf(stdout, "%s\n", message != nullptr ? message : "(error object is not a string)");
        fflush(stdout);
    }
    lua_settop(L, top);
}
} // namespace qel
