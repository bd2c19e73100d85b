/*
 * Checks the comparison of a screen with an expected picture, and the JSON report of a run.
 * ScreenCheck::load takes a text picture or a PNG and throws a runtime_error if it cannot read it;
 * compare then counts the dots missing from the screen and the extra ones, using the text for a
 * text picture and the size and levels for a PNG. The RunReport tests fill the fields by hand and
 * search the text that json() returns, so they need no run.
 */
#include "host/common/pngwriter.h"
#include "host/headless/runreport.h"
#include "host/headless/screencheck.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A text picture with the dots of `on` set, each "x,y".
std::string picture(std::initializer_list<std::pair<int, int>> on) {
    // Each of the 64 rows is 102 dots and a newline, 103 characters in all, so dot (x, y) is at y
    // * 103 + x: (101, 63) gives 6590, just before the last newline at 6591. An x of 102 would
    // overwrite a newline and join two rows.
    std::string text;
    for (int y = 0; y < 64; ++y) {
        text += std::string(102, '.') + "\n";
    }
    for (const auto& [x, y] : on) {
        text[static_cast<std::size_t>(y * 103 + x)] = '#';
    }
    return text;
}

TEST(ScreenCheck, TextPicturesAreReadStrictly) {
    TempDir dir;
    const std::string good = picture({{0, 0}, {101, 63}});
    std::string crlf;
    for (char c : good) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    struct Case {
        std::string text;
        const char* problem; // empty: read
    } cases[] = {
        {good, ""},
        {good.substr(0, good.size() - 1), ""}, // no last newline
        {crlf, ""},
        {good.substr(0, 63 * 103 - 1), "63 lines"},
        {good.substr(0, 63 * 103), "line 64"},
        {good + std::string(102, '.') + "\n", "more than 64 lines"},
        {good.substr(0, 103) + good.substr(104), "line 2"},
        {std::string(102, 'x') + good.substr(102), "line 1"},
        {"", "line 1"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("expected.txt", c.text);
        try {
            const ScreenCheck check = ScreenCheck::load(path);
            // Fails when a picture that should be refused was read, and shows the problem that was
            // expected.
            EXPECT_STREQ(c.problem, "") << "read";
            EXPECT_FALSE(check.isPng());
        } catch (const std::runtime_error& e) {
            // Catches a good picture being refused; the search below would not, as an empty string
            // is found in any message.
            EXPECT_NE(*c.problem, 0) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ScreenCheck::load(dir.path("missing.txt")), std::runtime_error);
}

TEST(ScreenCheck, CountsMissingAndExtraDots) {
    TempDir dir;
    ScreenCheck check = ScreenCheck::load(dir.write("e.txt", picture({{1, 1}, {2, 2}, {3, 3}})));
    // The size and levels are left empty, since a text picture is compared by its text alone.
    const auto same = check.compare(picture({{1, 1}, {2, 2}, {3, 3}}), 0, 0, {});
    EXPECT_TRUE(same.match);
    EXPECT_EQ(same.difference, "");
    // (3,3) missing; (4,4) and (5,5) extra.
    const auto differs = check.compare(picture({{1, 1}, {2, 2}, {4, 4}, {5, 5}}), 0, 0, {});
    EXPECT_FALSE(differs.match);
    EXPECT_EQ(differs.missing, 1);
    EXPECT_EQ(differs.extra, 2);
    EXPECT_EQ(differs.difference, "1 dots missing, 2 extra");
}

TEST(ScreenCheck, PngPicturesCompareLevelsAndSize) {
    TempDir dir;
    // Two rows of two levels: 0 and 255, then 128 and 0.
    const std::vector<unsigned char> levels{0, 255, 128, 0};
    PngWriter::write(dir.path("e.png"), 2, 2, levels);
    ScreenCheck check = ScreenCheck::load(dir.path("e.png"));
    EXPECT_TRUE(check.isPng());
    EXPECT_TRUE(check.compare("", 2, 2, levels).match);
    const std::vector<unsigned char> other{255, 255, 0, 0};
    const auto differs = check.compare("", 2, 2, other);
    EXPECT_EQ(differs.missing, 1); // the 128 is gone
    EXPECT_EQ(differs.extra, 1);   // a dot where there was none
    // The left two columns repeat the expected levels and the third is blank, so the size alone
    // makes the pictures differ.
    const std::vector<unsigned char> wider{0, 255, 0, 128, 0, 0};
    const auto size = check.compare("", 3, 2, wider);
    EXPECT_FALSE(size.match);
    EXPECT_NE(size.difference.find("the screenshot is 3 x 2, the expected picture 2 x 2"),
              std::string::npos)
        << size.difference;
}

TEST(RunReport, IsJsonWithEscapesAndOnlyTheDumpsAskedFor) {
    RunReport report;
    report.file = "dir/a \"b\".exf";
    report.slices = 3;
    report.end = "until";
    report.until = "pc=done";
    report.exitStatus = 42;
    report.firstFault = "undefined instruction at pc 0x008003";
    report.faults = 2;
    report.registers = "d0:0x000000\tpc:0x008000\n";
    // Address 0x9000 is written in decimal as 36864, and the bytes as two hex digits each without
    // separators: 01ab.
    report.memory.push_back({0x9000, {0x01, 0xab}});
    const std::string json = report.json();
    EXPECT_NE(json.find("\"file\": \"dir/a \\\"b\\\".exf\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"faults\": {\"count\": 2, \"first\": \"undefined instruction at pc "
                        "0x008003\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"until\": \"pc=done\""), std::string::npos);
    EXPECT_NE(json.find("\"exit_status\": 42"), std::string::npos);
    EXPECT_NE(json.find("\"registers\": \"d0:0x000000\\u0009pc:0x008000\\n\""), std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"address\": 36864, \"bytes\": \"01ab\"}"), std::string::npos);
    // Neither dump was filled in above, so their fields must be left out altogether.
    EXPECT_EQ(json.find("\"screen\""), std::string::npos);
    EXPECT_EQ(json.find("expect_screen"), std::string::npos);
    EXPECT_EQ(json.substr(json.size() - 3), "\n}\n") << json;
    EXPECT_EQ(json.find(",\n}"), std::string::npos) << "no comma after the last field";
}

TEST(RunReport, AFileNameOfNoUtf8StaysValidJson) {
    RunReport report;
    report.file = "\x83\x41-\xe3\x82\xa2-\xe3\x82.exf"; // Shift-JIS, UTF-8, cut UTF-8
    EXPECT_NE(report.json().find("\"file\": \"\\u0083A-\xe3\x82\xa2-\\u00e3\\u0082.exf\""),
              std::string::npos)
        << report.json();
}

} // namespace
