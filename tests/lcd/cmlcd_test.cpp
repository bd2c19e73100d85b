/*
 * Runs a whole CMLcd on a fake machine, from the options it is built with to the pixels it shows.
 * Dots are drawn through the CMLcdFunc, the window origin is written to device memory, and
 * updatePixel() brings both together into the array that getPixelArray and LcdImage read. Options
 * are set before the CMLcd is constructed, since the tests expect its choice of variant, expansion
 * and after-image time to be made from them. Most positions are real pixels, which are dots times
 * the expansion.
 */
#include "fakelcd.h"
#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"
#include "lcd/cmlcdfuncaa.h"
#include "lcd/cmlcdpixdefault_noai.h"
#include "lcd/lcdimage.h"
#include "lcd/reversemgr.h"
#include "memory/tavaddress.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace {

class Display : public ::testing::Test {
protected:
    Display() { setOrigin(0, 0); }

    void setOrigin(int x, int y) {
        // The register is 16 bits wide, so -1 is stored as 0xFFFF; getWindowX() is expected to
        // give it back as -1.
        map.memory->write16(CMLcd::windowXAddress, static_cast<unsigned short>(x));
        map.memory->write16(CMLcd::windowYAddress, static_cast<unsigned short>(y));
    }
    Option& options() { return machine.options(); }

    FakeMachine machine;
    // Must stay below machine: members are initialised in declaration order, and this reference is
    // taken from it. The constructor body can use it because it runs after both.
    TavAddress& map = *machine.systemAddress;
};

} // namespace

TEST_F(Display, DefaultsGiveAntiAliasingWithAfterImage) {
    CMLcd lcd(&machine);
    EXPECT_EQ(lcd.getExpansion(), 2);
    EXPECT_NE(dynamic_cast<CMLcdFuncAa*>(lcd.getCMLcdFunc()), nullptr);
    const auto* pix = dynamic_cast<CMLcdPixDefault*>(lcd.getCMLcdFunc()->getCMLcdPix());
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(dynamic_cast<const CMLcdPixDefault_Noai*>(pix), nullptr);
    EXPECT_EQ(pix->getAiValue(), 8);
    // At expansion 2 the full plane is 320 * 2 by 240 * 2, while the shown window is 102 * 2 by 64
    // * 2.
    EXPECT_EQ(pix->getRealWidth320(), 640);
    EXPECT_EQ(pix->getRealHeight240(), 480);
    EXPECT_EQ(lcd.getRealWidth102(), 204);
    EXPECT_EQ(lcd.getRealHeight64(), 128);
}

TEST_F(Display, VariantsFollowTheOptions) {
    const struct {
        bool antiAlias, afterImage, aa, noai;
    } cases[] = {{true, true, true, false},
                 {true, false, true, true},
                 {false, true, false, false},
                 {false, false, false, true}};
    for (const auto& c : cases) {
        options().set_anti_alias(c.antiAlias);
        options().set_after_image(c.afterImage);
        CMLcd lcd(&machine);
        EXPECT_EQ(dynamic_cast<CMLcdFuncAa*>(lcd.getCMLcdFunc()) != nullptr, c.aa);
        EXPECT_EQ(dynamic_cast<CMLcdPixDefault_Noai*>(lcd.getCMLcdFunc()->getCMLcdPix()) != nullptr,
                  c.noai);
    }
}

TEST_F(Display, AfterImageTimeBelowOneBecomesEightWithAWarning) {
    for (int value : {0, -3}) {
        // A fresh capture for each value, so a warning from the previous round cannot satisfy this
        // one.
        CapturedLog log(Log::LogLevel::Warning);
        options().set_ai_value(value);
        CMLcd lcd(&machine);
        const auto* pix = dynamic_cast<CMLcdPixDefault*>(lcd.getCMLcdFunc()->getCMLcdPix());
        ASSERT_NE(pix, nullptr);
        EXPECT_EQ(pix->getAiValue(), 8);
        EXPECT_TRUE(log.contains("Common.LCD.AfterImageTime = " + std::to_string(value)))
            << log.text();
    }
    CapturedLog quiet(Log::LogLevel::Warning);
    options().set_ai_value(3);
    CMLcd lcd(&machine);
    EXPECT_EQ(dynamic_cast<CMLcdPixDefault*>(lcd.getCMLcdFunc()->getCMLcdPix())->getAiValue(), 3);
    EXPECT_EQ(quiet.text(), "");
}

TEST_F(Display, ExpansionOutOfRangeIsClampedWithAWarning) {
    const struct {
        int configured, used;
    } cases[] = {{0, 1}, {-2, 1}, {1000, CMLcd::maxExpansion}, {3, 3}};
    for (const auto& c : cases) {
        CapturedLog log(Log::LogLevel::Warning);
        options().set_expansion(c.configured);
        CMLcd lcd(&machine);
        EXPECT_EQ(lcd.getExpansion(), c.used);
        EXPECT_EQ(lcd.getCMLcdFunc()->getCMLcdPix()->getExpansion(), c.used);
        // The warning has to appear exactly when the value was changed: 3 is used as it stands and
        // must stay silent.
        EXPECT_EQ(log.contains("Common.LCD.Expansion"), c.configured != c.used);
    }
}

TEST_F(Display, FrameUpdateShowsTheWindowAtTheDeviceOrigin) {
    options().set_after_image(false);
    CMLcd lcd(&machine);
    CMLcdFunc* func = lcd.getCMLcdFunc();
    func->setPoint(0, 0, 1, 0);
    lcd.updatePixel(); // no after-image: full level at once
    EXPECT_EQ(*func->getPixelArray(0, 0), 255);
    func->setPoint(218, 176, 1, 0);
    func->setPoint(319, 239, 1, 0);
    // With this origin the last window dot is 218 + 101 = 319 by 176 + 63 = 239, the screen's last
    // dot, so both dots drawn above land in opposite corners of the window.
    setOrigin(218, 176);
    lcd.updatePixel();
    EXPECT_EQ(lcd.getWindowX(), 218);
    EXPECT_EQ(*func->getPixelArray(0, 0), 255);
    EXPECT_EQ(*func->getPixelArray(203, 127), 255);
    EXPECT_EQ(*func->getPixelArray(2, 0), 0);
    // Written directly as negative words: the part off the screen shows as off.
    setOrigin(-1, -1);
    lcd.updatePixel();
    EXPECT_EQ(lcd.getWindowX(), -1);
    EXPECT_EQ(*func->getPixelArray(0, 0), 0);
    // At origin (-1, -1) screen dot (0, 0) is window dot (1, 1), whose first real pixel is (2, 2).
    EXPECT_EQ(*func->getPixelArray(2, 2), 255);
    lcd.updateAllPixel();
    lcd.updatePixel();
    // This is dot (319, 239) of the whole screen, far outside the 204 by 128 window, so only the
    // full update can have reached it.
    EXPECT_EQ(*func->getPixelArray(638, 478), 255);
    lcd.updatePartPixel();
}

TEST_F(Display, BlinkAdvancesOncePerFrameUpdate) {
    options().set_after_image(false);
    CMLcd lcd(&machine);
    lcd.getCMLcdFunc()->setPoint(1, 1, 1, 0);
    ASSERT_EQ(lcd.getBlinkMgr()->add(0, 0, 3, 3, 0x20), 0); // blank first
    ASSERT_EQ(lcd.getReverseMgr()->add(10, 0, 10, 0), 0);
    lcd.updatePixel();
    EXPECT_EQ(*lcd.getCMLcdFunc()->getPixelArray(2, 2), 0);
    EXPECT_EQ(*lcd.getCMLcdFunc()->getPixelArray(20, 0), 255); // reversed, drawn off
    // One update came before the loop and 31 follow. The blank phase covers steps 1 to 31, so step
    // 32 is the first to show the dot.
    for (int i = 1; i < 32; ++i) {
        lcd.updatePixel();
    }
    EXPECT_EQ(*lcd.getCMLcdFunc()->getPixelArray(2, 2), 255);
}

TEST_F(Display, SetExpansionTakesTheContentOver) {
    options().set_after_image(false);
    CMLcd lcd(&machine);
    // The fill leaves out its last row, so the content is columns 0 to 3 of rows 0 and 1.
    lcd.getCMLcdFunc()->fillRect(0, 0, 3, 2, 0xFFFFFFFFUL, 0);
    lcd.setExpansion(3);
    // The drawing object is fetched anew after each change, so the test does not rely on a pointer
    // obtained before setExpansion().
    EXPECT_EQ(lcd.getExpansion(), 3);
    EXPECT_EQ(lcd.getRealWidth102(), 306);
    EXPECT_EQ(lcd.getCMLcdFunc()->getCMLcdPix()->getExpansion(), 3);
    EXPECT_EQ(lcd.getCMLcdFunc()->getPoint(3, 1), 1);
    EXPECT_EQ(lcd.getCMLcdFunc()->getPoint(4, 1), 0);
    EXPECT_EQ(lcd.getCMLcdFunc()->getCMLcdPix()->pgetReal(0, 0), 255);
    lcd.setExpansion(1);
    EXPECT_EQ(lcd.getCMLcdFunc()->getPoint(3, 1), 1);
    EXPECT_EQ(lcd.getCMLcdFunc()->getCMLcdPix()->pgetReal(0, 0), 255);
    // The edge blurred by the two resamplings.
    EXPECT_LT(lcd.getCMLcdFunc()->getCMLcdPix()->pgetReal(3, 1), 255);
}

TEST_F(Display, ImageIsTheShownWindowInLevels) {
    CMLcd lcd(&machine);
    lcd.getCMLcdFunc()->setPoint(1, 0, 1, 0);
    lcd.updatePixel();
    LcdImage image = LcdImage::fromCMLcd(lcd);
    ASSERT_EQ(image.width, 204);
    ASSERT_EQ(image.height, 128);
    ASSERT_EQ(image.levels.size(), 204u * 128u);
    EXPECT_EQ(image.levels[0], 0);  // off: white
    // With the default time of 8 a level moves an eighth of the way per update: 255 / 8 gives 31.
    // Dot (1, 0) covers columns 2 and 3 of rows 0 and 1, hence indexes 2 and 204 + 3.
    EXPECT_EQ(image.levels[2], 31); // first after-image step of a dot switched on
    EXPECT_EQ(image.levels[204 + 3], 31);
    EXPECT_EQ(image.levels[4], 0);
    EXPECT_EQ(image.levels[204 * 2 + 2], 0);
    // The window's origin comes from device memory; the shown levels stay window-relative and
    // move towards the new content.
    setOrigin(1, 0);
    lcd.updatePixel();
    LcdImage::convert(lcd, image);
    // Pixel 0 now shows the lit dot and starts from 0. Pixel 2 shows an unlit dot and fades from
    // 31, where 31 * 7 / 8 gives 27.
    EXPECT_EQ(image.levels[0], 31);
    EXPECT_EQ(image.levels[2], 27);
}
