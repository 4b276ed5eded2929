/*
 * Tests a parameter whose value is a string of arbitrary bytes, zero bytes included. Values given
 * with a length keep every byte, while C strings end at their first zero. With 16 as the second
 * init argument the value text is hexadecimal, written in capitals and read in either case.
 */
#include "parameters/StringParameter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The length is needed: built from the pointer alone, the string would stop at its first byte, a
// zero, and be empty.
const std::string withZero("\x00\xAB\x7F", 3);
} // namespace

TEST(StringParameter, HexadecimalValueText)
{
    StringParameter p;
    p.init(2, 16, "", "data");
    p.setStringData(withZero.data(), withZero.size());
    EXPECT_EQ(*p.getStringValue(), withZero);
    EXPECT_EQ(p.getValueString(), "00AB7F");

    const struct
    {
        const char *text;
        std::string bytes;
    } cases[] = {
        {"00ab7f", withZero},
        {"0G1", std::string(1, '\0')}, // a bad digit counts as 0, a last odd
                                       // digit is ignored
        {"", std::string()},
        {"zz", std::string(1, '\0')},
        {"4142", "AB"},
        {"fF", "\xFF"},
    };
    for (const auto &c : cases)
    {
        // Known content goes in first, so a text that yields no bytes has to empty the value to
        // pass.
        p.setCString("previous");
        p.setValueString(c.text);
        EXPECT_EQ(*p.getStringValue(), c.bytes) << '"' << c.text << '"';
    }
    p.setValueString(nullptr);
    EXPECT_EQ(p.getStringValue()->size(), 0u);
}

TEST(StringParameter, KeepsEveryByteItIsGiven)
{
    StringParameter p;
    p.init(2, 0, "start", "data");
    EXPECT_EQ(*p.getStringValue(), "start");
    EXPECT_TRUE(p.isString());
    EXPECT_STREQ(p.getName(), "data");

    const std::string bytes("a\0b", 3);
    p.setString(bytes);
    EXPECT_EQ(*p.getStringValue(), bytes);
    EXPECT_EQ(p.getDisplayText(), bytes);
    auto copy = p.cloneAs(3, "copy");
    EXPECT_EQ(*copy->getStringValue(), bytes);
    EXPECT_EQ(copy->getIndex(), 3);

    p.setCString("a\0b");
    EXPECT_EQ(*p.getStringValue(), "a");
    p.setCString(nullptr);
    EXPECT_EQ(*p.getStringValue(), "");
    // The null pointer outweighs the length: the value becomes empty instead of 5 bytes being
    // read.
    p.setStringData(nullptr, 5);
    EXPECT_EQ(*p.getStringValue(), "");

    // The numeric faces do nothing.
    p.setValue(3.0f);
    p.setMidiValue(3);
    EXPECT_EQ(p.getValue(), 0.0f);
    EXPECT_EQ(p.getMidiValueFloat(), 0.0f);
    EXPECT_EQ(p.getDisplayType(), 1);

    StringParameter unnamed;
    unnamed.init(1, 0, nullptr, nullptr);
    EXPECT_EQ(*unnamed.getStringValue(), "");
    EXPECT_STREQ(unnamed.getName(), "");
}
