// Checks at the end of a run: --expect-screen against a text picture or a PNG, and the
// --report JSON file.
#include "headless.h"
#include "isa/assembler.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

namespace {

// A decoded picture, three bytes a pixel, rows from the top without padding. It stays 0 x 0 with
// no pixels when reading fails.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    // The pixel at (x, y) as 0xRRGGBB.
    unsigned at(int x, int y) const {
        // There is no range check, so callers must test width and height first. The cast makes the
        // whole product std::size_t.
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return static_cast<unsigned>(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    }
};

Rgb readRgb(const std::string& path) {
    png_image image{};
    // libpng's simplified interface wants the structure zeroed and the version set before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    Rgb out;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        // Records the failure and returns the empty picture; the caller's check of the size then
        // ends the test before a pixel is read.
        ADD_FAILURE() << path << ": " << image.message;
        return out;
    }
    // The format has to be chosen before PNG_IMAGE_SIZE, which works out the buffer from it, and
    // libpng converts the file's own format to it in the final read.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    EXPECT_NE(png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr), 0);
    return out;
}

// The same files that expectGolden compares and rewrites, so a new drawing_screen changes the
// input of the tests here too.
std::string golden(const std::string& name) {
    return TempDir::read(std::string(VELMO_SOURCE_DIR) + "/tests/e2e/golden/" + name + ".txt");
}

TEST(ExpectScreen, ATextPictureMatchesOrLeavesAPictureOfTheDifference) {
    TempDir dir;
    const std::string screen = golden("drawing_screen");
    ASSERT_EQ(screen.size(), 64u * 103u);
    const std::string good = dir.write("good.txt", screen);
    const HeadlessRun match = runHeadless({"--expect-screen", good, example("drawing")});
    EXPECT_EQ(match.status, 0) << match.err;
    // A match must leave no difference picture beside the expected file.
    EXPECT_FALSE(std::filesystem::exists(good + ".diff.png"));

    // The first dot that is on, taken away; the last that is off, added.
    std::string planted = screen;
    // An offset in the text gives the dot's place as offset % 103 for the column and offset / 103
    // for the row, the newline counting as the 103rd character of a line.
    const std::size_t on = planted.find('#');
    const std::size_t off = planted.rfind('.');
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    planted[on] = '.';
    planted[off] = '#';
    const std::string bad = dir.write("bad.txt", planted);
    const HeadlessRun mismatch = runHeadless({"--expect-screen", bad, example("drawing")});
    EXPECT_EQ(mismatch.status, 4);
    EXPECT_NE(mismatch.err.find("the screen differs from " + bad +
                                ": 1 dots missing, 1 extra; the difference is in " + bad +
                                ".diff.png"),
              std::string::npos)
        << mismatch.err;

    // The difference, each dot 4 x 4 pixels: the dot taken away is the screen's, so it is
    // "extra"; the one added is expected, so it is "missing".
    const Rgb diff = readRgb(bad + ".diff.png");
    // 102 * 4 by 64 * 4 pixels. These checks must stop the test on failure, since at() below
    // indexes without a range check.
    ASSERT_EQ(diff.width, 408);
    ASSERT_EQ(diff.height, 256);
    const int onX = static_cast<int>(on % 103);
    const int onY = static_cast<int>(on / 103);
    // The samples below use different offsets inside the 4 x 4 block, here (2, 2), then (1, 3) and
    // (0, 0), so a dot drawn smaller than its block could be noticed.
    EXPECT_EQ(diff.at(onX * 4 + 2, onY * 4 + 2), 0x0040e6u) << "extra: blue";
    EXPECT_EQ(diff.at(static_cast<int>(off % 103) * 4 + 1, static_cast<int>(off / 103) * 4 + 3),
              0xe60000u)
        << "missing: red";
    // Searched in the unchanged screen from after the planted dot, so this is a dot that is on in
    // both pictures.
    const std::size_t other = screen.find('#', on + 1);
    EXPECT_EQ(diff.at(static_cast<int>(other % 103) * 4, static_cast<int>(other / 103) * 4),
              0x808080u)
        << "matching dots that are on: grey";
    const std::size_t blank = screen.find('.');
    EXPECT_EQ(diff.at(static_cast<int>(blank % 103) * 4, static_cast<int>(blank / 103) * 4),
              0xffffffu)
        << "matching dots that are off: white";
}

TEST(ExpectScreen, APngIsComparedWithTheScreenshot) {
    TempDir dir;
    const std::string shot = dir.path("shot.png");
    ASSERT_EQ(runHeadless({"--screenshot", shot, example("drawing")}).status, 0);
    // The program and settings are the same as for the screenshot, so the pictures must agree
    // pixel for pixel.
    EXPECT_EQ(runHeadless({"--expect-screen", shot, example("drawing")}).status, 0);
    // Another program's picture, and the same one at another expansion, differ.
    const HeadlessRun other = runHeadless({"--expect-screen", shot, example("strings")});
    EXPECT_EQ(other.status, 4) << other.err;
    EXPECT_NE(other.err.find("pixels missing"), std::string::npos) << other.err;
    // A picture of another size counts as a mismatch, status 4, and not as a usage error, status
    // 1.
    const HeadlessRun size = runHeadless(
        {"--set", "Common.LCD.Expansion=1", "--expect-screen", shot, example("drawing")});
    EXPECT_EQ(size.status, 4);
    EXPECT_NE(size.err.find("the screenshot is 102 x 64"), std::string::npos) << size.err;
}

TEST(ExpectScreen, StatusesWhenSeveralApply) {
    TempDir dir;
    // It has the right length, 64 * 103 characters, but no newlines, so length alone must not make
    // a text picture.
    const std::string bad = dir.write("bad.txt", std::string(64 * 103, '.'));
    // The same 6592 characters properly divided: 64 lines of 102 dots that are off, each with its
    // newline.
    const std::string blank = dir.write("blank.txt", [] {
        std::string t;
        for (int y = 0; y < 64; ++y) {
            t += std::string(102, '.') + "\n";
        }
        return t;
    }());
    // Statuses seen here: 1 for refused arguments, 4 for a different screen, 5 when --until is not
    // met before the limit. The --report case names blank itself, and the later cases still need
    // that file, so it must be refused unwritten.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        // An expected screen that is no picture is a usage error before the run.
        {{"--expect-screen", bad, example("drawing")}, 1, "neither a PNG nor a text picture"},
        {{"--expect-screen", dir.path("none.txt"), example("drawing")}, 1, "Cannot read"},
        {{"--expect-screen", blank, "--report", blank, example("drawing")},
         1,
         "would overwrite the --expect-screen file"},
        // A mismatch comes before the limit of --until...
        {{"--expect-screen", blank, "--until", "end", "--slices", "10", example("demo")}, 4, ""},
        // ... and --exit-code-from gives way to it.
        {{"--expect-screen", blank, "--exit-code-from", "d0", example("drawing")}, 4, ""},
        // A blank screen matches a program that waits before it draws.
        {{"--expect-screen", blank, "--until", "end", "--slices", "10", example("timers")}, 5, ""},
    };
    for (const Case& c : cases) {
        const HeadlessRun run = runHeadless(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[1] << "\n" << run.err;
        // An empty says is found in any text, so those cases test the status alone.
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST(Report, TellsTheFiguresTheEndAndTheDumpsAskedFor) {
    TempDir dir;
    const std::string json = dir.path("run.json");
    // The run stops when the pc is at the program's first address, within the first slice, and
    // takes its exit status from the byte at 0x8001.
    const HeadlessRun run =
        runHeadless({"--report", json, "--dump-screen", "--dump-mem", "0x8000:2", "--until",
                     "pc=0x8000", "--exit-code-from", "mem:0x8001", example("keys")});
    const std::string report = TempDir::read(json);
    ASSERT_FALSE(report.empty()) << run.err;
    // The status is the program's second byte, as the dump shows it.
    const std::size_t dump = run.out.find("008000: ");
    ASSERT_NE(dump, std::string::npos) << run.out;
    // "008000: " is 8 characters long, so the first byte's digits are at 8 and 9, a space at 10
    // and the second byte's digits at 11 and 12.
    const std::string first = run.out.substr(dump + 8, 2);
    const std::string second = run.out.substr(dump + 11, 2);
    EXPECT_EQ(run.status, std::stoi(second, nullptr, 16)) << run.err;
    // The report gives the address in decimal, 32768 for 0x8000, and the dumped bytes as digits
    // without the space that the printed dump has between them.
    for (const std::string& part :
         {std::string("\"slices\": 1,"), std::string("\"end\": \"until\","),
          std::string("\"until\": \"pc=0x8000\","),
          std::string("\"faults\": {\"count\": 0, \"first\": null}"),
          "\"exit_status\": " + std::to_string(run.status) + ",",
          std::string("\"screen\": [\n    \""),
          "{\"address\": 32768, \"bytes\": \"" + first + second + "\"}",
          std::string("\"host_ms\": ")}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    }
    // --dump-regs was not asked for, so the report must leave the registers out.
    EXPECT_EQ(report.find("\"registers\""), std::string::npos);

    // Faults are counted and the first is told: three undefined instructions, one a slice.
    Assembler as;
    ASSERT_TRUE(as.assembleText(".org 0x8000\nstart: mov 3,d1\nloop: .byte 0xff\n add -1,d1\n "
                                "bne loop\n rts\n"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(as.exf("start", &bytes));
    const std::string exf = dir.write("faults.exf", std::string(bytes.begin(), bytes.end()));
    // Writes to the same path as the first run, so the report has to be read again and must hold
    // only this run's figures.
    const HeadlessRun faulty = runHeadless({"--report", json, exf});
    EXPECT_EQ(faulty.status, 0) << faulty.err;
    const std::string faults = TempDir::read(json);
    // The count covers the whole run, while the text is that of the first fault, with the pc just
    // after the 0xFF at 0x8002.
    EXPECT_NE(faults.find("\"faults\": {\"count\": 3, \"first\": \"undefined instruction at pc "
                          "0x008003\"}"),
              std::string::npos)
        << faults;
    EXPECT_NE(faults.find("\"end\": \"ended\""), std::string::npos) << faults;
}

} // namespace
