/*
 * Checks what a recorded run consists of: the SHA-256 that identifies its program, the text form
 * with its settings and key events, and the calendar time its clock starts from. Replays are
 * written as text and parsed back, and malformed ones must be refused with a message that points
 * at the faulty line. The digest and time helpers are also tested alone against fixed values.
 */
#include "host/common/replay.h"
#include "host/common/sha256.h"
#include "host/common/sliceclock.h"
#include "option/option.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Sha256::ofText(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::ofText("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks once padded.
    EXPECT_EQ(Sha256::ofText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Fed in pieces that straddle the blocks.
    Sha256 pieces;
    const std::string million(1000000, 'a');
    // 777 is 12 blocks of 64 and 9 bytes, so successive pieces start at shifting places in a
    // block. After 1287 pieces one byte is left, which is why the length is capped.
    for (std::size_t at = 0; at < million.size(); at += 777) {
        pieces.update(million.data() + at, std::min<std::size_t>(777, million.size() - at));
    }
    EXPECT_EQ(pieces.hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // An unreadable file gives an empty string, which differs from the 64-digit digest of an empty
    // text.
    EXPECT_EQ(Sha256::ofFile("/nonexistent/file"), "");
}

TEST(Replay, TextRoundTripsAndNamesButtons) {
    Replay r;
    r.program = "/home/me/my prog.exf";
    r.sha256 = std::string(64, 'a');
    r.settings = Replay::settingsOf(Option());
    r.clock = "2024-02-29 23:59:58";
    r.end = 640;
    // Each event is a slice and a key code. 0x2008 and 0x4008 differ only in the press and release
    // bits and are written as enter; 0x8000 matches no button and is written as a number. Two
    // events may share a slice.
    r.events = {{0, 0x2008}, {1, 0x4008}, {1, 0x2080}, {70, 0x8000}};
    const std::string text = r.text();
    EXPECT_NE(text.find("velmo-replay 1\nprogram /home/me/my prog.exf\nsha256 aaaa"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("set Common.Speed.CpuSpeed=100\n"), std::string::npos) << text;
    EXPECT_NE(text.find("clock 2024-02-29 23:59:58\nend 640\n0 press enter\n1 release enter\n1 "
                        "press down\n70 key 0x8000\n"),
              std::string::npos)
        << text;
    Replay back;
    std::string error;
    ASSERT_TRUE(back.parse(text, &error)) << error;
    // Comparing the text again covers the program name with its space, the settings, the clock and
    // the end without naming each field.
    EXPECT_EQ(back.text(), text);
    EXPECT_EQ(back.events, r.events);
}

TEST(Replay, WrongFilesNameTheLine) {
    // Three valid lines, so a bad line added after it is number 4 in the message, counted from 1.
    const std::string head = "velmo-replay 1\nprogram p.exf\nsha256 " + std::string(64, '0') + "\n";
    struct Case {
        std::string text;
        const char* says;
    } cases[] = {
        {"", "empty"},
        {"hello\n", "1: not a replay file"},
        {"velmo-replay 2\n", "format 2 is not known"},
        {"velmo-replay 1\nprogram p.exf\n", "no program or no sha256"},
        {"velmo-replay 1\nsha256 xyz\n", "2: sha256 takes 64"},
        {head + "state\n", "4: state takes a file"},
        {head + "5 press fire\n", "4: unknown button 'fire'"},
        {head + "5 key 0x10000\n", "4: expected press BUTTON"},
        {head + "5 press up\n3 release up\n", "5: events go in slice order"},
        {head + "soon press up\n", "4: expected an event"},
        {head + "set =1\n", "4: set takes KEY=VALUE"},
        {head + "end never\n", "4: end takes a slice number"},
    };
    // Key codes end at 16 bits, so 0x10000 is the first one refused. The order case puts slice 3
    // after slice 5, and the fault is reported for the later line, 5.
    for (const Case& c : cases) {
        Replay r;
        std::string error;
        EXPECT_FALSE(r.parse(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    Replay ok;
    std::string error;
    // Comments, blank lines, a carriage return before the line feed and decimal key codes are
    // accepted, as in a file edited by hand.
    EXPECT_TRUE(ok.parse("# made by hand\r\n" + head + "\n2 key 7\n", &error)) << error;
    EXPECT_EQ(ok.events, (std::vector<Replay::Event>{{2, 7}}));

    // A replay that starts from a save state keeps its name.
    Replay fromState;
    // The name runs to the end of the line, so the space in it must survive both parsing and
    // writing.
    ASSERT_TRUE(fromState.parse(head + "state saves/s 1.vst\n", &error)) << error;
    EXPECT_EQ(fromState.state, "saves/s 1.vst");
    EXPECT_NE(fromState.text().find("\nstate saves/s 1.vst\n"), std::string::npos);
}

TEST(SliceClock, ParsesAndFormatsCalendarTimes) {
    std::tm t{};
    ASSERT_TRUE(SliceClock::parse("2024-02-29 23:59:58", &t));
    EXPECT_EQ(SliceClock::format(t), "2024-02-29 23:59:58");
    // A day that does not exist must be refused, not moved on to 1 March as mktime would do. Hour
    // 24, a missing time and text after the seconds are refused too.
    for (const char* wrong : {"2023-02-29 10:00:00", "2024-01-01 24:00:00", "2024-01-01", "x",
                              "2024-01-01 10:00:00 extra"}) {
        EXPECT_FALSE(SliceClock::parse(wrong, &t)) << wrong;
    }
}

} // namespace
