/*
 * Covers the three item types that hold one setting each, as a typed value with a text form.
 * setValueString parses text into the value and tells whether it was accepted, and getValueString
 * gives the text back, either as a string or into a caller's buffer. The types differ on bad
 * input: a boolean keeps its old value, a number takes what was parsed, even 0, and a string takes
 * the text as it is.
 */
#include "option/item/optionbool.h"
#include "option/item/optionint.h"
#include "option/item/optionstring.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(OptionBoolTest, ParsesExactlyTrueAndFalse) {
    struct Case {
        const char* text;
        // The value before parsing. For a rejected text it must come out unchanged, so yes and
        // falsey, starting from true, have to stay true.
        bool start;
        bool ok;
        bool value;
    };
    const Case cases[] = {
        {"true", false, true, true},    {"false", true, true, false}, {"True", false, false, false},
        {"TRUE", false, false, false},  {"1", false, false, false},   {"", true, false, true},
        {"true ", false, false, false}, {"yes", true, false, true},   {"falsey", true, false, true},
    };
    for (const Case& c : cases) {
        OptionBool item("k", c.start);
        EXPECT_EQ(item.setValueString(c.text), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(item.getBoolValue(), c.value) << '"' << c.text << '"';
    }
}

TEST(OptionBoolTest, TextForm) {
    OptionBool item("Common.Misc.Sound", true);
    EXPECT_STREQ(item.getKeyString(), "Common.Misc.Sound");
    EXPECT_EQ(item.getValueString(), "true");
    item.setBoolValue(false);
    EXPECT_EQ(item.getValueString(), "false");
}

TEST(OptionIntTest, ParsesADecimalPrefix) {
    struct Case {
        const char* text;
        // False just when no digits were read. An overflowing number is still accepted and
        // clamped, so 99999999999 gives INT_MAX.
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"12", true, 12},
        {"  -7", true, -7},
        {"+3", true, 3},
        {"3x", true, 3},
        {"12abc", true, 12},
        {"0x10", true, 0}, // base 10: stops at the x
        {"x", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"99999999999", true, INT_MAX},
        {"-99999999999", true, INT_MIN},
    };
    for (const Case& c : cases) {
        OptionInt item("k", 55); // the parsed number replaces it even on failure
        EXPECT_EQ(item.setValueString(c.text), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(item.getIntValue(), c.value) << '"' << c.text << '"';
    }
}

TEST(OptionIntTest, TextFormIsDecimal) {
    OptionInt item("k", -42);
    EXPECT_EQ(item.getValueString(), "-42");
    item.setIntValue(INT_MIN);
    EXPECT_EQ(item.getValueString(), "-2147483648");
}

TEST(OptionStringTest, NullAndTextValues) {
    OptionString item("Common.Log.File", "a.log");
    EXPECT_STREQ(item.getStringValue(), "a.log");

    // Null stays null for getStringValue, while the text form has no null and gives an empty
    // string.
    item.setStringValue(nullptr);
    EXPECT_EQ(item.getStringValue(), nullptr);
    EXPECT_EQ(item.getValueString(), "");

    EXPECT_TRUE(item.setValueString("x = y # not a comment"));
    EXPECT_STREQ(item.getStringValue(), "x = y # not a comment");
    EXPECT_TRUE(item.setValueString(""));
    EXPECT_STREQ(item.getStringValue(), "");

    OptionString none("k", nullptr);
    EXPECT_EQ(none.getStringValue(), nullptr);
}

TEST(OptionStringTest, SettingItsOwnTextKeepsIt) {
    OptionString item("k", "/home/user/root");
    // The argument points into the item's own storage, so the text has to be copied before the old
    // storage is released or overwritten.
    item.setStringValue(item.getStringValue());
    EXPECT_STREQ(item.getStringValue(), "/home/user/root");
    item.setStringValue(item.getStringValue() + 5); // a tail of the stored text
    EXPECT_STREQ(item.getStringValue(), "/user/root");
}

// The text goes into a caller's buffer cut to its size, and nothing after it is touched.
TEST(OptionItemTest, BufferFormIsCutToTheBufferSize) {
    const std::string longText(300, 'r');
    OptionString item("k", longText.c_str());
    EXPECT_EQ(item.getValueString(), longText);

    struct Case {
        std::size_t size;
        std::size_t expectedLength;
    };
    // A buffer of n bytes takes at most n - 1 characters and a NUL: 256 cuts the 300 characters to
    // 255, 301 is an exact fit and 1 leaves room for the NUL alone.
    const Case cases[] = {{256, 255}, {301, 300}, {400, 300}, {1, 0}};
    for (const Case& c : cases) {
        std::array<char, 512> buffer;
        buffer.fill('#');
        item.getValueString(buffer.data(), c.size);
        EXPECT_EQ(std::strlen(buffer.data()), c.expectedLength) << c.size;
        EXPECT_EQ(std::string(buffer.data()), longText.substr(0, c.expectedLength));
        for (std::size_t i = c.size; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '#') << "written past the buffer at " << i;
        }
    }

    char untouched = '#';
    // With size 0 there is no room even for the NUL, so nothing may be written.
    item.getValueString(&untouched, 0);
    EXPECT_EQ(untouched, '#');

    OptionInt number("k", 12345);
    char small[4];
    number.getValueString(small, sizeof small);
    EXPECT_STREQ(small, "123");
}

} // namespace
