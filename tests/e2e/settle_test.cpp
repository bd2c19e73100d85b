// The last picture of a program that has ended: the screenshot shows what --dump-screen
// prints, once the after-image has come to rest.

#include "headless.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Grey {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> level; // 0 black to 255 white
};

Grey readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error(image.message);
    }
    image.format = PNG_FORMAT_GRAY;
    Grey g;
    g.width = image.width;
    g.height = image.height;
    g.level.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, g.level.data(), 0, nullptr) == 0) {
        throw std::runtime_error(image.message);
    }
    return g;
}

// The darkest level of each dot of the shot, in the display's levels (0 white, 255 black).
std::vector<int> dotLevels(const Grey& shot, unsigned e) {
    std::vector<int> dots(102 * 64, 0);
    for (unsigned ry = 0; ry < 64 * e; ++ry) {
        for (unsigned rx = 0; rx < 102 * e; ++rx) {
            int& dot = dots[(ry / e) * 102 + rx / e];
            dot = std::max(dot, 255 - shot.level[ry * shot.width + rx]);
        }
    }
    return dots;
}

// Every example that ends, with the presses that end it, in both kinds of drawing. Drawn by
// dots, a settled dot is within 7 of its level (the after-image's last step), so the shot
// shows exactly the dump. Anti-aliased, a dot is on when the last pixel drawn in it passed 95
// and its neighbours may be partly covered: every dot that is on shows ink.
TEST(Settle, TheScreenshotOfAnEndedProgramShowsWhatTheDumpShows) {
    struct Case {
        const char* example;
        const char* presses; // that end it
        bool draws = true;
    };
    // clock is missing: it compares bi_getbtn's button bit with 0x2008 and never ends.
    const Case cases[] = {
        {"drawing", ""},         {"files", ""},
        {"strings", ""},         {"tune", "300:enter", false},
        {"keys", "5:enter"},     {"timers", "20:up", false},
        {"demo", "70:filer"},    {"menu", "30:menu"},
        {"settings", "30:menu"}, {"clockface", "70:menu"},
    };
    for (const bool antialias : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.example) + (antialias ? " anti-aliased" : " by dots"));
            TempDir dir;
            std::vector<std::string> args = {
                "--root",
                dir.root(),
                "--set",
                std::string("Common.LCD.Antialias=") + (antialias ? "true" : "false"),
                "--dump-screen",
                "--dump-regs",
                "--screenshot",
                dir.path("shot.png")};
            std::istringstream in(c.presses);
            for (std::string press; in >> press;) {
                args.insert(args.end(), {"--press", press});
            }
            args.push_back(example(c.example));
            const HeadlessRun run = runHeadless(args);
            ASSERT_EQ(run.status, 0) << run.err;
            ASSERT_NE(run.out.find("no main thread"), std::string::npos) << "the program ended";
            const Grey shot = readPng(dir.path("shot.png"));
            ASSERT_EQ(shot.width % 102, 0u);
            const unsigned e = shot.width / 102;
            ASSERT_EQ(shot.height, 64 * e);
            const std::vector<int> dots = dotLevels(shot, e);
            int on = 0;
            int differ = 0;
            std::string first;
            for (int i = 0; i < 102 * 64; ++i) {
                const bool dumped = run.out[i / 102 * 103 + i % 102] == '#';
                on += dumped;
                const bool agrees =
                    antialias ? !dumped || dots[i] > 0 : dumped == (dots[i] >= 255 - 7);
                if (!agrees && differ++ == 0) {
                    first = std::to_string(i % 102) + "," + std::to_string(i / 102) + " level " +
                            std::to_string(dots[i]);
                }
            }
            EXPECT_EQ(on > 0, c.draws) << "a picture to compare";
            EXPECT_EQ(differ, 0) << "first at " << first;
        }
    }
}

} // namespace
