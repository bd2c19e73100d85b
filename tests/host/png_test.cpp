/*
 * Checks that grey levels survive the way through a PNG file, where level 0 is stored as white and
 * 255 as black. What PngWriter writes is read back twice over: by libpng directly, which shows the
 * values as stored, and by PngReader, which must return the original levels. Sizes that do not fit
 * the data and paths that cannot be used must end in a runtime_error. The tests work on named
 * files in the system's temporary folder and remove those they create.
 */
#include "host/common/pngreader.h"
#include "host/common/pngwriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

using ::testing::HasSubstr;

namespace {

// Keeps the grey values as PNG has them, 0 for black, unlike PngReader::Image, whose levels run
// the other way.
struct Image {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool eightBitGrey = false; // as stored in the file, before any conversion
    std::vector<unsigned char> grey;
};

// Reads a PNG back with libpng's simplified interface.
Image readPng(const std::string& path) {
    png_image image{};
    // libpng refuses a png_image whose version is not set, and expects the other fields zeroed, as
    // the initializer does.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error(image.message);
    }
    Image result;
    result.width = image.width;
    result.height = image.height;
    // Taken before the next line replaces the file's own format with the one wanted for the
    // output.
    result.eightBitGrey = image.format == PNG_FORMAT_GRAY; // 16-bit would add the linear flag
    image.format = PNG_FORMAT_GRAY;
    // The size macro works from image.format, so the output format has to be set first. The stride
    // of 0 passed below means rows packed without gaps.
    result.grey.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.grey.data(), 0, nullptr) == 0) {
        throw std::runtime_error(image.message);
    }
    return result;
}

std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

} // namespace

TEST(PngWriter, WritesGreyLevelsReadBackInverted) {
    const std::string path = tempPath("velmo_png_round_trip.png");
    // 3 x 2: level 0 is white (255 in the file), 255 black (0), 248 the after-image's "on".
    const std::vector<unsigned char> levels{0, 255, 248, 1, 128, 96};
    PngWriter::write(path, 3, 2, levels);
    const Image image = readPng(path);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_TRUE(image.eightBitGrey);
    EXPECT_EQ(image.grey, (std::vector<unsigned char>{255, 0, 7, 254, 127, 159}));
    std::filesystem::remove(path);
}

TEST(PngWriter, WritesTheLcdSize) {
    const std::string path = tempPath("velmo_png_lcd.png");
    std::vector<unsigned char> levels(204 * 128, 0);
    // The last pixel, index 127 * 204 + 203 = 26111 of 26112. With the first left at 0, the two
    // corners tell whether rows are shifted or cut.
    levels[127 * 204 + 203] = 255;
    PngWriter::write(path, 204, 128, levels);
    const Image image = readPng(path);
    ASSERT_EQ(image.grey.size(), levels.size());
    EXPECT_EQ(image.grey.front(), 255);
    EXPECT_EQ(image.grey.back(), 0);
    std::filesystem::remove(path);
}

TEST(PngWriter, FaultsNameTheFile) {
    const std::vector<unsigned char> levels(6, 0);
    // The first two sizes give 8 and 0 pixels for 6 levels. -3 x -2 does multiply to 6, so only a
    // check of the signs can refuse it. The last case has a correct size and fails on its folder.
    const struct {
        std::string path;
        int width;
        int height;
        const char* message;
    } cases[] = {
        {tempPath("velmo_png_bad.png"), 4, 2, "4 x 2 does not match 6 levels"},
        {tempPath("velmo_png_bad.png"), 0, 6, "0 x 6 does not match"},
        {tempPath("velmo_png_bad.png"), -3, -2, "does not match"},
        {"/nonexistent/folder/shot.png", 3, 2, "\"/nonexistent/folder/shot.png\": cannot create"},
    };
    for (const auto& c : cases) {
        try {
            PngWriter::write(c.path, c.width, c.height, levels);
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
    // The refused sizes must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(tempPath("velmo_png_bad.png")));
}

TEST(PngReader, ReadsLevelsBackAndRefusesWhatIsNoPicture) {
    const std::string path = tempPath("velmo_png_reader.png");
    const std::vector<unsigned char> levels{0, 255, 248, 1, 128, 96};
    PngWriter::write(path, 3, 2, levels);
    const PngReader::Image image = PngReader::read(path);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.levels, levels);
    EXPECT_TRUE(PngReader::isPng(std::string("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(PngReader::isPng("####....\n"));

    // A colour picture is read as grey: red is darker than white, lighter than black.
    PngWriter::writeRgb(path, 3, 1, std::vector<unsigned char>{255, 255, 255, 255, 0, 0, 0, 0, 0});
    const PngReader::Image colour = PngReader::read(path);
    ASSERT_EQ(colour.levels.size(), 3u);
    EXPECT_EQ(colour.levels[0], 0);
    EXPECT_GT(colour.levels[1], 0);
    EXPECT_LT(colour.levels[1], 255);
    EXPECT_EQ(colour.levels[2], 255);

    // Overwrites the picture under the same .png name, so the refusal must come from the content.
    std::FILE* text = std::fopen(path.c_str(), "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("not a picture", text);
    std::fclose(text);
    EXPECT_THROW(PngReader::read(path), std::runtime_error);
    EXPECT_THROW(PngReader::read(tempPath("velmo_png_missing.png")), std::runtime_error);
    std::filesystem::remove(path);
}
