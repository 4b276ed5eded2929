#include "plugin/lua/binding/LuaBinding.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <stdint.h>
#include <string>

namespace
{
int gainsDestroyed = 0;

class Gain
{
public:
    Gain() = default;
    Gain(const Gain &) = default;
    ~Gain() { ++gainsDestroyed; }

    double getLevel() const { return level; }
    void setLevel(double newLevel) { level = newLevel; }
    std::string getLabel() const { return label; }
    int scaled(int n) const { return (int)(n * level); }
    void rename(const std::string &newLabel) { label = newLabel; }
    void fail() { throw std::runtime_error("gain failed"); }
    int kindOf(const LuaReference &value) { return value.type(); }
    static double unity(double x) { return x; }

private:
    double level = 2.0;
    std::string label = "gain";
};

class Other
{
public:
    int answer() const { return 42; }
};

class Never
{
public:
    int answer() const { return 0; }
};

struct alignas(32) Wide
{
    float lanes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double address() const { return (double)(uintptr_t)this; }
};

double staticValue = 5.0;

int get_static(lua_State *L)
{
    lua_pushnumber(L, staticValue);
    return 1;
}

int set_static(lua_State *L)
{
    staticValue = luaL_checknumber(L, 1);
    return 0;
}

std::string shout(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
    return out;
}

int given(LuaReference a, LuaReference b, LuaReference c)
{
    return (a.isEmpty() ? 0 : 1) + (b.isEmpty() ? 0 : 1) + (c.isEmpty() ? 0 : 1);
}

class Binding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lua_State *L = lua.get();
        LuaIntf::LuaBinding(L)
            .beginClass<Gain>("Gain")
            .addFunction("scaled", &Gain::scaled)
            .addFunction("rename", &Gain::rename)
            .addFunction("setLevel", &Gain::setLevel)
            .addFunction("fail", &Gain::fail)
            .addFunction("kindOf", &Gain::kindOf)
            .addProperty("level", &Gain::getLevel, &Gain::setLevel)
            .addProperty("label", &Gain::getLabel)
            .addStaticFunction("unity", &Gain::unity)
            .addStaticProperty("shared", get_static, set_static)
            .endClass()
            .beginModule("M")
            .addFunction("shout", shout)
            .addFunction("given", given)
            .addProperty("value", get_static, set_static)
            .beginClass<Other>("Other")
            .addFunction("answer", &Other::answer)
            .endClass()
            .beginModule("N")
            .beginClass<Wide>("Wide")
            .addFunction("address", &Wide::address)
            .endClass()
            .endModule()
            .endModule();
        ASSERT_EQ(lua_gettop(L), 0);
        gainsDestroyed = 0;
        staticValue = 5.0;
        push(Gain(), "gain");
        LuaIntf::pushCppObjectValue(L, Gain(), true);
        lua_setglobal(L, "constGain");
        LuaIntf::pushCppObjectValue(L, Other());
        lua_setglobal(L, "other");
        gainsDestroyed = 0;
    }

    void push(const Gain &g, const char *name)
    {
        LuaIntf::pushCppObjectValue(lua.get(), g);
        lua_setglobal(lua.get(), name);
    }

    // The error message of the chunk, run as a function.
    std::string error(const std::string &chunk)
    {
        const std::string ran =
            lua.run("MESSAGE = select(2, pcall(function() " + chunk + "\nend)) or 'no error'");
        return ran.empty() ? lua.eval("MESSAGE") : "chunk failed: " + ran;
    }

    LuaTestState lua;
};
} // namespace

TEST_F(Binding, ClassesGetThreeLinkedTablesWithTheirTypes)
{
    EXPECT_EQ(lua.eval("Gain.___type, Gain.___class.___type, Gain.___const.___type"),
              "static_class<Gain>,class<Gain>,const_class<Gain>");
    EXPECT_EQ(lua.eval("getmetatable(Gain) == Gain, getmetatable(gain) == Gain.___class, "
                       "getmetatable(constGain) == Gain.___const"),
              "true,true,true");
    EXPECT_EQ(lua.eval("Gain.___class.class == Gain, Gain.___const.class == Gain, "
                       "Gain.___class.___const == Gain.___const, "
                       "Gain.___const.___const == Gain.___const, Gain.___parent == _G"),
              "true,true,true,true,true");
    EXPECT_EQ(lua.eval("type(Gain.___class.__gc), type(Gain.___const.__gc), "
                       "type(Gain.___class.__index), type(Gain.___getters)"),
              "function,function,function,table");
    EXPECT_EQ(lua.eval("M.___type, M.Other.___type, M.N.___type, M.N.Wide.___class.___type, "
                       "M.___parent == _G, M.N.___parent == M, getmetatable(M) == M"),
              "module<M>,static_class<M.Other>,module<M.N>,class<M.N.Wide>,true,true,true");
    lua_State *L = lua.get();
    lua_getglobal(L, "gain");
    lua_getmetatable(L, -1);
    lua_pushlightuserdata(L, LuaIntf::classKeyOf<Gain>());
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
}

TEST_F(Binding, BindingANameTwiceKeepsWhatIsThere)
{
    lua_State *L = lua.get();
    lua_getglobal(L, "Gain");
    const void *first = lua_topointer(L, -1);
    lua_pop(L, 1);
    {
        LuaIntf::LuaBinding binding(L);
        auto again = binding.beginClass<Gain>("Gain");
        EXPECT_FALSE(again.wasCreated());
        EXPECT_EQ(lua_topointer(L, again.index()), first);
        again.addFunction("extra", &Gain::scaled).endClass();
    }
    EXPECT_EQ(lua.eval("gain:extra(4)"), "8");
    ASSERT_EQ(lua.run("Taken = 5"), "");
    LuaIntf::LuaBinding(L)
        .beginClass<Never>("Taken")
        .addFunction("answer", &Never::answer)
        .endClass();
    LuaIntf::LuaBinding(L).beginModule("Taken").addFunction("shout", shout).endModule();
    EXPECT_EQ(lua.eval("Taken"), "5");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Binding, PropertiesReadAndWriteThroughTheirFunctions)
{
    EXPECT_EQ(lua.eval("gain.level, gain.label, gain.missing"), "2,gain,nil");
    ASSERT_EQ(lua.run("gain.level = 0.5"), "");
    EXPECT_EQ(lua.eval("gain.level, gain:scaled(10)"), "0.5,5");
    EXPECT_EQ(error("gain.label = 'x'"),
              "property 'class<Gain>.label' is not found or not writable");
    EXPECT_EQ(error("gain.missing = 1"),
              "property 'class<Gain>.missing' is not found or not writable");
    EXPECT_EQ(lua.eval("rawget(Gain.___class, 'missing')"), "nil"); // nothing created by assignment
    // Static and module properties.
    EXPECT_EQ(lua.eval("Gain.shared, M.value"), "5,5");
    ASSERT_EQ(lua.run("Gain.shared = 7"), "");
    EXPECT_EQ(lua.eval("Gain.shared, M.value"), "7,7");
    ASSERT_EQ(lua.run("M.value = 9\nM.plain = 'stored'"), "");
    EXPECT_EQ(staticValue, 9.0);
    EXPECT_EQ(lua.eval("rawget(M, 'plain'), rawget(M, 'value')"), "stored,nil");
    EXPECT_EQ(lua.eval("Gain.unity(3.5), M.shout('a\\0b')"), std::string("3.5,A\0B", 7));
    EXPECT_EQ(error("Gain.nothing = 1"),
              "property 'static_class<Gain>.nothing' is not found or not writable");
}

TEST_F(Binding, MethodsConvertArgumentsAndReportExceptions)
{
    EXPECT_EQ(lua.eval("gain:scaled(3), gain:scaled(3.9), gain:scaled('4')"), "6,6,8");
    ASSERT_EQ(lua.run("gain:rename('loud')"), "");
    EXPECT_EQ(lua.eval("gain.label"), "loud");
    EXPECT_EQ(error("gain:scaled('x')"),
              "test:1: bad argument #1 to 'scaled' (number expected, got string)");
    EXPECT_EQ(error("gain:scaled()"),
              "test:1: bad argument #1 to 'scaled' (number expected, got no value)");
    EXPECT_EQ(error("gain:fail()"), "gain failed");
    EXPECT_EQ(lua.eval("gain:kindOf(), gain:kindOf(nil), gain:kindOf({})"), "-1,0,5");
    EXPECT_EQ(lua.eval("M.given(), M.given(1, nil), M.given(1, 2, 3)"), "0,2,3");
    EXPECT_EQ(error("M.shout({})"),
              "test:1: bad argument #1 to 'shout' (string expected, got table)");
}

TEST_F(Binding, WrongObjectsRaiseTheObjectErrors)
{
    EXPECT_EQ(error("gain.scaled(5, 1)"), "expect userdata, got number");
    EXPECT_EQ(error("gain.scaled(nil, 1)"), "expect userdata, got nil");
    EXPECT_EQ(error("gain.scaled(other, 1)"), "test:1: class<Gain> expected, got class<M.Other>");
    EXPECT_EQ(error("gain.scaled(io.stdout, 1)"), "test:1: class<Gain> expected, got userdata");
    EXPECT_EQ(error("other.answer(gain)"), "test:1: class<M.Other> expected, got class<Gain>");
    // A proxy sharing the metatable holds no object.
    EXPECT_EQ(error("local p = newproxy(true)\ndebug.setmetatable(p, getmetatable(gain))\n"
                    "gain.scaled(p, 1)"),
              "test:3: class<Gain> expected, got class<Gain>");
    lua_State *L = lua.get();
    LuaIntf::pushMemberFunction(L, &Never::answer);
    lua_setglobal(L, "neverAnswer");
    EXPECT_EQ(error("neverAnswer(gain)"),
              "unknown class, you need to register this class with lua-intf first by using "
              "LuaBinding");
}

TEST_F(Binding, ConstObjectsReachOnlyConstMembers)
{
    EXPECT_EQ(lua.eval("constGain:scaled(2), constGain.level, constGain.label"), "4,2,gain");
    EXPECT_EQ(error("constGain:setLevel(1)"),
              "member function 'class<Gain>.setLevel' can not be access by const object");
    EXPECT_EQ(error("constGain.level = 3"),
              "property 'const_class<Gain>.level' is not found or not writable");
    // A const object handed to a non-const member directly is still refused.
    EXPECT_EQ(error("Gain.___class.setLevel(constGain, 1)"),
              "test:1: class<Gain> expected, got const_class<Gain>");
}

TEST_F(Binding, ForeignMetatablesAreRefused)
{
    EXPECT_EQ(error("local t = setmetatable({}, { __index = Gain.___class.__index }) return t.x"),
              "invalid meta table found when try to get property '<unknown>.x'");
    EXPECT_EQ(error("local fake = {}\n"
                    "for k, v in pairs(Gain.___class) do fake[k] = v end\n"
                    "setmetatable(fake, fake)\n"
                    "local t = setmetatable({}, fake)\n"
                    "t.level = 1"),
              "invalid meta table found when try to set property 'class<Gain>.level'");
    EXPECT_EQ(error("return Gain.___class.__index(5, 'k')"),
              "invalid meta table found when try to get property '<unknown>.k'");
    EXPECT_EQ(error("local x = M.___parent.M.__index(5, 'k')"),
              "test:1: bad argument #1 to '__index' (table expected, got number)");
}

TEST_F(Binding, SuperChainsAreFollowedButNeverCastWrongly)
{
    ASSERT_EQ(lua.run("rawset(Gain.___class, 'hello', function() return 'hi' end)\n"
                      "rawset(M.Other.___class, '___super', Gain.___class)"),
              "");
    EXPECT_EQ(lua.eval("other.hello(), other.missing"), "hi,nil");
    // The chain reaches Gain's table, but the held object is no Gain.
    EXPECT_EQ(error("other:scaled(1)"), "test:1: class<Gain> expected, got class<M.Other>");
    // Through __index the caller is native, so there is no script position to give.
    EXPECT_EQ(error("local x = other.level"), "class<Gain> expected, got class<M.Other>");
    ASSERT_EQ(lua.run("rawset(M.Other.___class, '___super', M.Other.___class)"), "");
    EXPECT_EQ(lua.eval("other.nowhere"), "nil"); // a circular chain ends
    EXPECT_EQ(error("other.nowhere = 1"),
              "property 'class<M.Other>.nowhere' is not found or not writable");
}

TEST_F(Binding, GarbageCollectorDestroysOnceEvenWhenScriptsCallIt)
{
    ASSERT_EQ(lua.run("local gc = getmetatable(gain).__gc\ngc(gain)\ngc(gain)"), "");
    EXPECT_EQ(gainsDestroyed, 1);
    EXPECT_EQ(error("gain:scaled(1)"), "test:1: class<Gain> expected, got a destroyed object");
    EXPECT_EQ(error("getmetatable(constGain).__gc(gain)"),
              "test:1: const_class<Gain> expected, got class<Gain>");
    ASSERT_EQ(lua.run("gain = nil\ncollectgarbage()\ncollectgarbage()"), "");
    EXPECT_EQ(gainsDestroyed, 1);
    ASSERT_EQ(lua.run("local p = newproxy(true)\ndebug.setmetatable(p, getmetatable(constGain))\n"
                      "getmetatable(constGain).__gc(p)"),
              "");
    ASSERT_EQ(lua.run("constGain = nil\ncollectgarbage()\ncollectgarbage()"), "");
    EXPECT_EQ(gainsDestroyed, 2);
}

TEST_F(Binding, ObjectsArePlacedAtTheirAlignment)
{
    lua_State *L = lua.get();
    for (int i = 0; i < 8; ++i)
    {
        Wide *w = LuaIntf::pushCppObjectValue(L, Wide());
        EXPECT_EQ((uintptr_t)w % 32, 0u);
        EXPECT_EQ(w->lanes[7], 8.0f);
        lua_setglobal(L, "wide");
        EXPECT_EQ(lua.eval("wide:address() % 32"), "0");
        lua_newuserdata(L, (size_t)i + 1); // shift the next block
        lua_pop(L, 1);
    }
    EXPECT_EQ(LuaIntf::toCppObject<Gain>(L, 1), nullptr);
}

TEST_F(Binding, ObjectOfAnUnboundClassCannotBePushed)
{
    lua_State *L = lua.get();
    lua_pushcfunction(L,
                      [](lua_State *S)
                      {
                          LuaIntf::pushCppObjectValue(S, Never());
                          return 1;
                      });
    EXPECT_NE(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "unknown class, you need to register this class with "
                                      "lua-intf first by using LuaBinding");
    lua_settop(L, 0);
}
