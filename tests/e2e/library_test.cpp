// The native user-interface library as the examples use it: velmo-headless runs with key
// presses, the screens compared with golden pictures and the results read from device RAM.

#include "headless.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// velmo-headless on the example with "SLICE:BUTTON ..." presses, stopping after `slices`,
// then the screen and the dumps asked for.
HeadlessRun runExample(const std::string& name, const std::string& presses, int slices,
                       const std::vector<std::string>& more = {}) {
    std::vector<std::string> args;
    std::istringstream in(presses);
    for (std::string press; in >> press;) {
        args.insert(args.end(), {"--press", press});
    }
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"--slices", std::to_string(slices), "--dump-screen"});
    args.push_back(example(name));
    return runHeadless(args);
}

// The screen part of a run's output: its first 64 lines.
std::string screen(const std::string& out) {
    std::size_t at = 0;
    for (int line = 0; line < 64 && at != std::string::npos; ++line) {
        at = out.find('\n', at);
        at = at == std::string::npos ? at : at + 1;
    }
    return out.substr(0, at);
}

// Rows y..y+h-1, columns x..x+w-1 of a screen dump.
std::string area(const std::string& dump, int x, int y, int w, int h) {
    std::string part;
    for (int row = y; row < y + h; ++row) {
        part += dump.substr(static_cast<std::size_t>(row) * 103 + x, w) + "\n";
    }
    return part;
}

struct Shown {
    const char* golden;  // tests/e2e/golden/NAME.txt
    const char* presses; // before the run stops, the routine still waiting
    int slices;
};

void expectScreens(const char* example_, const std::vector<Shown>& cases,
                   const std::vector<std::string>& more = {}) {
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.golden);
        const HeadlessRun run = runExample(example_, c.presses, c.slices, more);
        ASSERT_EQ(run.status, 0) << run.err;
        expectGolden(c.golden, screen(run.out));
    }
}

struct Logged {
    const char* what;
    const char* presses;
    const char* dump;   // --dump-mem argument
    const char* expect; // the dump's line
};

void expectLogs(const char* example_, const std::vector<Logged>& cases,
                const std::vector<std::string>& more = {}) {
    for (const Logged& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = more;
        args.insert(args.end(), {"--dump-mem", c.dump});
        const HeadlessRun run = runExample(example_, c.presses, 400, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.expect), std::string::npos) << run.out.substr(64 * 103);
    }
}

TEST(Library, MenuScreens) {
    expectScreens("menu", {
                              // Title "Menu" at x 39 in a band cleared from 33 to 69; items
                              // 0-3, the third greyed, the fourth with the submenu mark; only
                              // the down mark.
                              {"menu_start", "", 10},
                              // The fourth Down scrolls item 4 into row 3: both marks.
                              {"menu_scrolled", "2:down 4:down 6:down 8:down", 12},
                              // Right on "More" opens the submenu from the item's function.
                              {"menu_submenu", "2:down 4:down 6:down 8:right", 12},
                              // "Ask" opens a dialog from inside the menu, right button first.
                              {"menu_nested_dialog", "2:down 4:down 6:down 8:down 10:enter", 14},
                          });
}

TEST(Library, MenuResults) {
    // The log: count, then each result of the main menu.
    expectLogs("menu",
               {
                   {"5, -1 as 0, Menu as -4", "2:enter 4:down 6:enter 8:menu", "0x8ffe:8",
                    "008ffe: 03 00 05 00 00 00 fc ff"},
                   {"the disabled item: Enter and Right select nothing",
                    "2:down 4:down 6:enter 8:right 10:menu", "0x8ffe:4", "008ffe: 01 00 fc ff"},
                   {"Right without the mark selects nothing and is no Menu", "2:right 4:menu",
                    "0x8ffe:4", "008ffe: 01 00 fc ff"},
                   {"the submenu's 8, the dialog's left button (10) from a nested call",
                    "2:down 4:down 6:down 8:right 10:down 12:enter 14:down 16:down 18:down "
                    "20:down 22:enter 24:left 26:enter 28:menu",
                    "0x8ffe:8", "008ffe: 03 00 08 00 0a 00 fc ff"},
               });
}

TEST(Library, SettingsScreens) {
    expectScreens("settings", {
                                  // Labels, values with the list mark, "Beep" greyed, the
                                  // mark of "More"; the cursor row blinks.
                                  {"settings_start", "", 10},
                                  // The choice editor: the editing mark, Down twice.
                                  {"settings_editor", "2:right 4:down 6:down", 10},
                                  // "About" shows a message box.
                                  {"settings_message", "2:down 4:down 6:enter", 10},
                              });
}

TEST(Library, SettingsResults) {
    // 0x9100: item numbers 0, 1, 2, 3; the choices of items 0 and 1; the number found for the
    // label "Beep"; the number of the third item of the second frame.
    expectLogs(
        "settings",
        {
            {"Enter on a choice item: -3, then Menu: 0", "2:enter 4:menu", "0x8ffe:6",
             "008ffe: 02 00 fd ff 00 00"},
            {"Down on the last of three choices wraps to 0",
             "2:right 4:down 6:down 8:down 10:enter 12:menu", "0x9100:16",
             "009100: 00 00 01 00 02 00 03 00 00 00 00 00 01 00 00 00"},
            {"Up from the first wraps to the last, Left keeps it", "2:right 4:up 6:left 8:menu",
             "0x9100:16", "009100: 00 00 01 00 02 00 03 00 02 00 00 00 01 00 00 00"},
            {"Menu restores the old choice", "2:right 4:down 6:menu 8:menu", "0x9100:16",
             "009100: 00 00 01 00 02 00 03 00 00 00 00 00 01 00 00 00"},
            {"Right on the greyed item opens nothing; Enter still answers -3",
             "2:down 4:right 6:down 8:up 10:enter 12:menu", "0x9100:12",
             "009100: 00 00 01 00 02 00 03 00 00 00 00 00"},
            {"0x102 in the second frame, opened by Right on the marked item",
             "2:down 4:down 6:down 8:right 10:menu 12:menu", "0x9100:16",
             "009100: 00 00 01 00 02 00 03 00 00 00 00 00 01 00 02 01"},
        });
}

TEST(Library, DialogScreensAndButtons) {
    expectScreens("dialogs", {
                                 {"dialogs_message", "", 10},
                                 // Full screen, the right button highlighted first.
                                 {"dialogs_full", "2:enter", 10},
                                 // Framed, second font, button 2: shown on the right.
                                 {"dialogs_framed", "2:enter 4:enter", 10},
                                 {"dialogs_cancel", "2:enter 4:enter 6:enter", 10},
                             });
    expectLogs("dialogs", {
                              // Message box 0; Left moves to 0; button 2 stays 2 through Left and
                              // Right; Right moves the cancel prompt to 1.
                              {"every button",
                               "2:enter 4:left 6:enter 8:left 10:right 12:enter 14:right "
                               "16:enter",
                               "0x9000:8", "009000: 00 00 00 00 02 00 01 00"},
                              {"the right button kept", "2:enter 4:enter 6:enter 8:enter",
                               "0x9000:8", "009000: 00 00 01 00 02 00 00 00"},
                          });
}

TEST(Library, TextEntry) {
    expectScreens("textentry", {
                                   // The side panel's first cell is highlighted.
                                   {"textentry_start", "", 10},
                                   // Left into the keys: the cursor on "^"; Enter types it.
                                   {"textentry_caret", "2:left 4:enter", 10},
                                   // Right from "^" goes back into the panel.
                                   {"textentry_panel", "2:left 4:enter 6:right", 10},
                               });
    expectLogs("textentry",
               {
                   // "^", "-", Down clamps key 10 to row 1's last ("@"), Right leaves the row;
                   // Right, Down three times and Enter on the Enter cell end it.
                   {"typed and ended",
                    "2:left 4:enter 6:left 8:enter 10:down 12:enter 14:right "
                    "16:right 18:down 20:down 22:down 24:enter",
                    "0x9100:4", "009100: 5e 2d 40 00"},
                   {"the result", "2:left 4:right 6:right 8:down 10:down 12:down 14:enter",
                    "0x9000:2", "009000: 00 00"},
               });
}

TEST(Library, ClockFieldsAndBusyAnimation) {
    const std::vector<std::string> clock = {"--clock", "2024-03-07 09:05:30"};
    expectScreens("clockface",
                  {
                      // "2024- 3- 7", "Thu", "09:05", "30", "AM", the wide and kanji names,
                      // the date without the year; form 3 draws nothing.
                      {"clock_face", "", 10},
                      // Busy animation: frames drawn at (40, 20) twice a second.
                      {"clock_busy", "2:enter", 60},
                      // Stopped: the face again.
                      {"clock_busy_stopped", "2:enter 60:enter", 70},
                  },
                  clock);
    // AM until 11:59, PM from 12:00: the AM/PM field (x 54, y 26) as at 09:05 or not.
    auto ampm = [](const char* when) {
        const HeadlessRun run = runExample("clockface", "", 10, {"--clock", when});
        return area(run.out, 54, 26, 12, 12);
    };
    const std::string am = ampm("2024-03-07 09:05:30");
    EXPECT_NE(am.find('#'), std::string::npos);
    EXPECT_EQ(ampm("2024-03-07 11:59:00"), am);
    EXPECT_NE(ampm("2024-03-07 12:00:00"), am);
    EXPECT_EQ(ampm("2024-03-07 12:00:00"), ampm("2024-03-07 23:59:00"));
    // The 1 Hz timer's thread redraws the time: from 11:59:58, three seconds on it says PM.
    const HeadlessRun later = runExample("clockface", "", 200, {"--clock", "2024-03-07 11:59:58"});
    EXPECT_EQ(area(later.out, 54, 26, 12, 12), ampm("2024-03-07 12:00:00"));
}

TEST(Library, Strings) {
    const HeadlessRun run = runExample("strings", "", 100, {"--dump-mem", "0x9000:0xA6"});
    ASSERT_EQ(run.status, 0) << run.err;
    expectGolden("strings", run.out);
    struct Case {
        const char* routine;
        const char* line;
    } cases[] = {
        {"0x301 upper case, no NUL", "009000: 48 45 4c 4c 4f ee"},
        {"0x305 then 0x303", "009010: 68 65 6c 6c 6f 77 6f 72 6c 64 00 ee"},
        {"0x306 then 0x304", "009020: 68 65 6c 6c 6f 2c 20 77 6f 72 6c 64 00 ee"},
        {"0x307", "009030: 68 65 6c 6c 6f 20 77 6f 72 6c 64 00 ee"},
        {"0x308 first", "009040: 68 65 6c 6c 6f 00 ee"},
        {"0x308 second", "009050: 77 6f 72 6c 64 00 ee"},
        {"0x309 three of six, then the NUL", "009060: 61 62 63 00 ee"},
        {"0x309 six of two: NULs", "009070: 61 62 00 00 00 00 00 ee"},
        {"0x30A 6, 0x302 equal in 3, 'L' - 'P' in 4", "0090a0: 06 00 00 00 fc ff"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(run.out.find(c.line), std::string::npos) << c.routine;
    }
}

TEST(Library, NoMultiByteAccessToAnOddAddress) {
    // With such accesses made faults, the library still runs: its state at odd addresses (the
    // busy animation's handle at 0x1239F) is read and written byte by byte.
    for (const char* name : {"menu", "settings", "dialogs", "textentry", "clockface", "strings"}) {
        const HeadlessRun run =
            runExample(name, "2:down 4:right 6:enter 8:down 30:enter 60:enter 62:menu", 100,
                       {"--set", "Common.Misc.WarnOddAccess=true"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("odd address"), std::string::npos) << name << run.err;
    }
}

} // namespace
