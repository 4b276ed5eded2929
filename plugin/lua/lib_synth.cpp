/*
 * Implements the functions of the global table synth, through which scripts drive a
 * QelSynthController. Each call that needs the controller looks it up afresh with controller_of
 * and handles a null result, so no pointer is kept between calls. Parameter values, shared slots
 * and engine requests go straight to the controller, while injected MIDI is packed into events and
 * queued in its ring. Several functions share a helper: push_parameter_value for reading,
 * set_parameter for writing and inject for MIDI.
 */
#include "plugin/lua/lib_synth.h"

#include "platform/clock.h"
#include "platform/debugger.h"
#include "plugin/LiveObjects.h"
#include "plugin/QelDSPInterface.h"
#include "plugin/controller/QelSynthController.h"
#include "plugin/lua/LuaArguments.h"
#include "plugin/lua/LuaLenientArguments.h"
#include "plugin/lua/LuaState.h"
#include "plugin/lua/lib_midimap.h"

#include <string.h>
#include <string>

namespace
{
QelSynthController *controller_of(lua_State *L)
{
    // The owner pointer is used only if it is found among the live controllers; otherwise the
    // result is null.
    return LiveObjects<QelSynthController>::find(getLuaStateOwner(L));
}

// A parameter index counted from 1 (0 counts as 1) as a 0-based index; false below that.
bool parameter_index(lua_Integer index, uint64_t *zeroBased)
{
    // On false the output is left unwritten, so callers must test the result first. Index 5 gives
    // 4, 1 and 0 both give 0, and -1 is refused.
    if (index < 0)
        return false;
    *zeroBased = index == 0 ? 0 : (uint64_t)(index - 1);
    return true;
}

int synth_beginParameterChange(lua_State *L)
{
    const lua_Integer index = checkStrictInteger(L, 1);
    QelSynthController *c = controller_of(L);
    // The index is passed on as the script gave it, without the shift by one that parameter_index
    // applies.
    if (c != nullptr && index >= 0)
        c->beginParameterChange((uint64_t)index);
    return 0;
}

int synth_debugPrint(lua_State *L)
{
    std::string line;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i)
    {
        // Calls the global tostring, so __tostring metamethods and a replacement set by a script
        // take effect. The texts are joined without separators: debugPrint("a", 1, nil) prints
        // a1nil and a line end.
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char *text = lua_tolstring(L, -1, &length);
        // A replaced tostring may return something that is neither string nor number; that
        // argument is then left out.
        if (text != nullptr)
            line.append(text, length);
        lua_pop(L, 1);
    }
    line += '\n';
    debug_output(line.c_str());
    return 0;
}

int synth_enableMIDILinks(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    if (c == nullptr)
        return 0;
    MidiMap *map = c->enableMidiLinks();
    lua_getglobal(L, "synth");
    // A script may have replaced the global synth. The links are then still enabled, but no object
    // is stored. When the controller returns no map, the field is set to nil.
    if (lua_istable(L, -1))
    {
        pushMidiMap(L, map);
        lua_setfield(L, -2, "midiMapController");
    }
    return 0;
}

int synth_endParameterChange(lua_State *L)
{
    const int64_t index = lenientInteger(L, 1);
    QelSynthController *c = controller_of(L);
    if (c != nullptr && index >= 0)
        c->endParameterChange((uint64_t)index);
    return 0;
}

int synth_getDSPAtomicSlot(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    const int64_t slot = lenientInteger(L, 1);
    // Needs exactly one argument. The comparison with (int)slot rejects wide numbers that would
    // look valid once cut to 32 bits: 4294967297 becomes 1 there and so fails. Any refusal answers
    // 0.
    const bool valid =
        lua_gettop(L) == 1 && c != nullptr && DSPSharedSlots::valid((int)slot) && slot == (int)slot;
    lua_pushnumber(L, valid ? c->sharedSlots().get((int)slot) : 0.0);
    return 1;
}

int synth_getLuaState(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    // Both results are light user data even without a controller; they then hold null pointers,
    // which a script sees as true values, not as nil.
    lua_pushlightuserdata(L, c != nullptr ? c->getLuaState() : nullptr);
    lua_pushlightuserdata(L, c != nullptr ? c->getLock() : nullptr);
    return 2;
}

// Pushes what get answers for the index in argument 1, or nil.
int push_parameter_value(lua_State *L, bool (QelSynthController::*get)(uint64_t, float *))
{
    const lua_Integer index = checkStrictInteger(L, 1);
    QelSynthController *c = controller_of(L);
    uint64_t i = 0;
    float value = 0.0f;
    // The order of the tests matters: i is set only when parameter_index succeeds, and get is
    // called only on a controller that exists. A false answer from get also becomes nil.
    if (c == nullptr || !parameter_index(index, &i) || !(c->*get)(i, &value))
        lua_pushnil(L);
    else
        lua_pushnumber(L, value);
    return 1;
}

int synth_getParameter(lua_State *L)
{
    return push_parameter_value(L, &QelSynthController::getParameter);
}

int synth_getHostValue(lua_State *L)
{
    return push_parameter_value(L, &QelSynthController::getHostValue);
}

int synth_getSamplingRate(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    lua_pushnumber(L, c != nullptr ? c->getSampleRate() : 0.0);
    return 1;
}

int synth_getSynthOutputFloat(lua_State *L)
{
    const lua_Integer index = checkStrictInteger(L, 1);
    QelSynthController *c = controller_of(L);
    // Without a controller the count is 0, so every index raises the error below and c is never
    // used while null. Unlike parameter indices, 0 is an error here: with 8 values, 8 reads the
    // last one and 9 fails.
    const uint64_t count = c != nullptr ? c->getOutputValueCount() : 0;
    if (index < 1 || (uint64_t)index > count)
        return luaL_error(L, "Bad synth state index: %d, should be between 1 and %d", (int)index,
                          (int)count);
    lua_pushnumber(L, c->getOutputValue((uint64_t)index - 1));
    return 1;
}

int inject(lua_State *L, bool special)
{
    // Arguments come in groups of four: two bytes, a third value and a time stamp. The division
    // ignores an incomplete group, so 9 arguments make 2 groups.
    const int groups = lua_gettop(L) / 4;
    // All groups are checked before any is queued, so an error queues nothing.
    for (int k = 0; k < groups; ++k)
    {
        checkStrictInteger(L, 4 * k + 1);
        checkStrictInteger(L, 4 * k + 2);
        if (special)
            luaL_checknumber(L, 4 * k + 3);
        else
            checkStrictInteger(L, 4 * k + 3);
        luaL_checknumber(L, 4 * k + 4);
    }
    QelSynthController *c = controller_of(L);
    if (c == nullptr || groups == 0)
        return 0;
    InjectedMidiRing &ring = c->injectedMidi();
    const uint32_t room = ring.room();
    // Takes the leading groups that fit. With room for 3 and 5 groups given, the first 3 are
    // written and 2 are counted as dropped.
    const uint32_t n = (uint32_t)groups < room ? (uint32_t)groups : room;
    for (uint32_t k = 0; k < n; ++k)
    {
        const int base = 4 * (int)k;
        // Only the low byte is kept, so 300 becomes 44 and -1 becomes 255 instead of spilling into
        // the neighbouring bytes of the packed event.
        const uint32_t a = (uint32_t)(lua_tointeger(L, base + 1) & 0xFF);
        const uint32_t b = (uint32_t)(lua_tointeger(L, base + 2) & 0xFF);
        const double stamp = lua_tonumber(L, base + 4);
        if (special)
        {
            // The value's float bits travel in the event's 32-bit value field.
            const float value = (float)lua_tonumber(L, base + 3);
            int32_t bits = 0;
            // Copies the bit pattern without converting the number: 1.0 becomes 0x3F800000, where
            // a cast would give 1.
            memcpy(&bits, &value, sizeof bits);
            // The lowest byte is fixed at 0xF0, with a and b above it: a = 1 and b = 2 give
            // 0x0201F0. The stamp is rounded to float precision here, unlike in the plain form.
            ring.write(k, 0xF0u + 256u * a + 65536u * b, (double)(float)stamp, bits);
        }
        else
        {
            const uint32_t d2 = (uint32_t)(lua_tointeger(L, base + 3) & 0xFF);
            // The first byte goes lowest: 144, 60, 100 pack to 0x643C90.
            ring.write(k, a + 256u * b + 65536u * d2, stamp, 0);
        }
    }
    // Must stay after the loop, since it hands over the n events written at offsets 0 to n - 1.
    ring.publish(n);
    if (n < (uint32_t)groups)
        ring.countDropped((uint32_t)groups - n);
    return 0;
}

int synth_injectMIDI(lua_State *L)
{
    return inject(L, false);
}

int synth_injectMIDISpecial(lua_State *L)
{
    return inject(L, true);
}

int synth_isInSafeContext(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    lua_pushboolean(L, c != nullptr && c->isInSafeContext());
    return 1;
}

int synth_refreshParameters(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    // Missing bounds mean the whole range: with 10 parameters, a call without arguments passes 0
    // and 9 to the controller.
    const lua_Integer first = lua_isnoneornil(L, 1) ? 1 : checkStrictInteger(L, 1);
    const lua_Integer last = lua_isnoneornil(L, 2)
                                 ? (c != nullptr ? (lua_Integer)c->getParameterCount() : 0)
                                 : checkStrictInteger(L, 2);
    uint64_t from = 0;
    uint64_t to = 0;
    // A negative first index is raised to the start, while a negative last index makes the call do
    // nothing.
    if (c != nullptr && parameter_index(first < 0 ? 0 : first, &from) && parameter_index(last, &to))
        c->refreshParametersFromEngine(from, to);
    return 0;
}

int synth_reset(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    if (c != nullptr)
        c->requestReset();
    return 0;
}

// Shared by setParameter and setParameterWithoutAutomation, which differ only in the last flag.
// The optional third argument becomes direct. A negative index is ignored without an error.
int set_parameter(lua_State *L, bool withoutAutomation)
{
    const lua_Integer index = checkStrictInteger(L, 1);
    const float value = (float)luaL_checknumber(L, 2);
    const bool direct = lenientBoolean(L, 3);
    QelSynthController *c = controller_of(L);
    uint64_t i = 0;
    if (c != nullptr && parameter_index(index, &i))
        c->setParameter(i, value, direct, withoutAutomation);
    return 0;
}

int synth_setDSPAtomicSlot(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    const int64_t slot = lenientInteger(L, 1);
    // Same slot test as in getDSPAtomicSlot, but with exactly two arguments; otherwise nothing is
    // written. The value returned by exchange is not used.
    if (lua_gettop(L) == 2 && c != nullptr && DSPSharedSlots::valid((int)slot) && slot == (int)slot)
        c->sharedSlots().exchange((int)slot, (float)lenientNumber(L, 2));
    return 0;
}

int synth_setHostValue(lua_State *L)
{
    const lua_Integer index = checkStrictInteger(L, 1);
    const float value = (float)luaL_checknumber(L, 2);
    QelSynthController *c = controller_of(L);
    uint64_t i = 0;
    // True only if the controller accepted the value; a negative index or a missing controller
    // gives false.
    lua_pushboolean(L, c != nullptr && parameter_index(index, &i) && c->setHostValue(i, value));
    return 1;
}

int synth_setParameter(lua_State *L)
{
    return set_parameter(L, false);
}

int synth_setParameterWithoutAutomation(lua_State *L)
{
    return set_parameter(L, true);
}

int synth_setSoftClipping(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    if (c != nullptr)
        c->setSoftClipping(lenientBoolean(L, 1));
    return 0;
}

int synth_skipInjectedMIDI(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    if (c != nullptr)
        c->injectedMidi().postSkip();
    return 0;
}

int synth_specialRequest(lua_State *L)
{
    // The arguments are checked before the controller is looked up, so wrong types raise an error
    // in any state. After that, 0 answers a missing controller and -1 a text the request does not
    // accept.
    const int request = (int)checkStrictInteger(L, 1);
    size_t length = 0;
    const char *text = luaL_optlstring(L, 2, nullptr, &length);
    uint64_t number = 0;
    const bool hasNumber = !lua_isnoneornil(L, 3);
    if (hasNumber)
        number = (uint64_t)checkStrictInteger(L, 3);
    QelSynthController *c = controller_of(L);
    if (c == nullptr)
    {
        lua_pushnumber(L, 0);
        return 1;
    }
    // A script's text is passed only to requests that read a text and write nothing through
    // it; a length never reaches past the text's end.
    if (text != nullptr && !QelDSPInterface::acceptsScriptText(request))
    {
        lua_pushnumber(L, -1);
        return 1;
    }
    // For "abc" a length of 10 is cut to 3. A negative length has become a huge unsigned number by
    // now and is cut the same way.
    if (text != nullptr && request == DSP_SEND_TEXT && hasNumber && number > length)
        number = length;
    // A missing number is passed as a null pointer, so a request can tell it from 0. The pointers
    // to the text and the number are sure to hold only during this call.
    lua_pushnumber(L, c->specialRequest(request, (void *)text, hasNumber ? &number : nullptr));
    return 1;
}

int synth_timestamp(lua_State *L)
{
    QelSynthController *c = controller_of(L);
    // Without a controller the platform clock answers, so scripts get a time in any state.
    lua_pushnumber(L, c != nullptr ? c->timestamp() : elapsed_seconds());
    return 1;
}
} // namespace

void registerSynthLibrary(lua_State *L, uint64_t parameterCount)
{
    static const luaL_Reg functions[] = {
        {"beginParameterChange", synth_beginParameterChange},
        {"debugPrint", synth_debugPrint},
        {"enableMIDILinks", synth_enableMIDILinks},
        {"endParameterChange", synth_endParameterChange},
        {"getDSPAtomicSlot", synth_getDSPAtomicSlot},
        {"getHostValue", synth_getHostValue},
        {"getLuaState", synth_getLuaState},
        {"getParameter", synth_getParameter},
        {"getSamplingRate", synth_getSamplingRate},
        {"getSynthOutputFloat", synth_getSynthOutputFloat},
        {"injectMIDI", synth_injectMIDI},
        {"injectMIDISpecial", synth_injectMIDISpecial},
        {"isInSafeContext", synth_isInSafeContext},
        {"refreshParameters", synth_refreshParameters},
        {"reset", synth_reset},
        {"setDSPAtomicSlot", synth_setDSPAtomicSlot},
        {"setHostValue", synth_setHostValue},
        {"setParameter", synth_setParameter},
        {"setParameterWithoutAutomation", synth_setParameterWithoutAutomation},
        {"setSoftClipping", synth_setSoftClipping},
        {"skipInjectedMIDI", synth_skipInjectedMIDI},
        {"specialRequest", synth_specialRequest},
        {"timestamp", synth_timestamp},
        {nullptr, nullptr}};
    // Creates the global table, or adds to one already registered, and leaves it on the stack
    // until the final pop. parameterCount is a plain field set once here; it does not follow later
    // changes.
    luaL_register(L, "synth", functions);
    lua_pushnumber(L, (lua_Number)parameterCount);
    lua_setfield(L, -2, "parameterCount");
    lua_pop(L, 1);
}
