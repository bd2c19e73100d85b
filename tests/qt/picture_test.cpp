#include "desktopfixture.h"

#include "base/tavikostate.h"
#include "host/qt/qtelcd.h"
#include "host/qt/virtualscreen.h"
#include "lcd/cmlcd.h"
#include "memory/memory.h"

#include <QAction>
#include <QClipboard>

namespace {

class Picture : public DesktopFixture {
public:
    QAction* shortcut(const QKeySequence& keys) {
        for (QAction* a : window->findChildren<QAction*>()) {
            if (a->shortcut() == keys) {
                return a;
            }
        }
        return nullptr;
    }
    void zoom(int factor) {
        QAction* a = shortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + factor)));
        ASSERT_NE(a, nullptr) << factor;
        a->trigger();
        QApplication::processEvents();
    }
    // Runs drawing, which draws and ends, until its picture is on show and still.
    void drawAndEnd() {
        window->openPath(
            QString::fromStdString(std::string(VELMO_BINARY_DIR) + "/examples/drawing.exf"));
        ASSERT_TRUE(waitUntil([&] {
            return state() == tavikostate::idle &&
                   held([&] { return window->getMachine().isIdle(); });
        }));
        // The machine rests once nothing moves on the display: its last frame goes on show.
        waitUntil([] { return false; }, 100);
        ASSERT_LT(window->getLcd()->shownImage().pixelColor(0, 0).lightness(), 128);
    }
    // A new window and machine over the same settings, as the next run of the program.
    void restart(const std::vector<std::pair<std::string, std::string>>& set = {}) {
        stop();
        window.reset();
        QApplication::processEvents();
        make(set);
    }
};

// Changing the zoom never touches what the machine drew: every factor shows the same picture,
// each dot a sharp square, also after the program has ended.
TEST_F(Picture, EveryZoomShowsTheEndedProgramsPictureDotForDot) {
    make({{"Common.LCD.Antialias", "false"}, {"Common.LCD.AfterImage", "false"}});
    start();
    drawAndEnd();
    const QImage drawn = window->getLcd()->shownImage();
    const int e = held([&] { return window->getMachine().getCMLcd()->getExpansion(); });
    for (const int f : {1, 3, 6, 8, 4, 2}) {
        zoom(f);
        EXPECT_EQ(window->getLcd()->displayFactor(), f);
        EXPECT_EQ(window->getLcd()->shownImage(), drawn) << f; // the machine's picture is intact
        const QImage shown = window->getLcd()->displayedImage();
        ASSERT_EQ(shown.size(), QSize(102 * f, 64 * f));
        for (int y = 0; y < 64 * f; ++y) {
            for (int x = 0; x < 102 * f; ++x) {
                // The dot's colour, wherever in its square.
                ASSERT_EQ(shown.pixel(x, y), drawn.pixel(x / f * e, y / f * e))
                    << "zoom " << f << " at " << x << "," << y;
            }
        }
    }
}

// 4x, then 1x, then 2x, with anti-aliased text and the after-image: the picture is the one a
// run started at 2x shows, pixel for pixel.
TEST_F(Picture, AZoomRoundTripEndsWithThePictureOfARunStartedThere) {
    make();
    start();
    zoom(4);
    drawAndEnd();
    zoom(1);
    zoom(2);
    const QImage roundTrip = window->getLcd()->displayedImage();
    restart();
    EXPECT_EQ(window->getZoom(), 2); // remembered
    start();
    drawAndEnd();
    EXPECT_EQ(window->getLcd()->displayFactor(), 2);
    const QImage again = window->getLcd()->displayedImage();
    EXPECT_EQ(again, roundTrip);
}

TEST_F(Picture, TheZoomIsRememberedForTheNextRun) {
    make();
    zoom(5);
    restart();
    EXPECT_EQ(window->getZoom(), 5);
    EXPECT_EQ(window->getLcd()->displayFactor(), 5);
    EXPECT_TRUE(shortcut(QKeySequence(Qt::CTRL | Qt::Key_5))->isChecked());
}

// The window can be resized: the picture takes the largest whole factor that fits, centred,
// and the zoom menu shows that factor.
TEST_F(Picture, AResizedWindowShowsTheLargestWholeFactorCentred) {
    make();
    const struct {
        QSize lcd;
        int factor;
    } cases[] = {
        {{102, 64}, 1},  {{203, 127}, 1}, {{204, 128}, 2}, {{500, 128}, 2},
        {{320, 400}, 3}, {{700, 500}, 6}, {{50, 30}, 1},
    };
    for (const auto& c : cases) {
        window->getLcd()->setMinimumSize(1, 1);
        window->getLcd()->resize(c.lcd);
        const QRect at = window->getLcd()->displayRect();
        EXPECT_EQ(window->getLcd()->displayFactor(), c.factor) << c.lcd.width();
        EXPECT_EQ(at.size(), QSize(102 * c.factor, 64 * c.factor));
        if (c.lcd.width() >= at.width() && c.lcd.height() >= at.height()) {
            EXPECT_EQ(at.left(), (c.lcd.width() - at.width()) / 2);
            EXPECT_EQ(at.top(), (c.lcd.height() - at.height()) / 2);
        }
    }
    // Made larger by hand, the window's zoom follows.
    window->resize(window->size() + QSize(300, 300));
    window->getLcd()->update();
    EXPECT_TRUE(waitUntil([&] {
        const int f = window->getLcd()->displayFactor();
        QAction* a = shortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + f)));
        return f > 2 && a != nullptr && a->isChecked();
    }));
}

TEST_F(Picture, F11TogglesFullScreenAndTheZoomComesBack) {
    make();
    zoom(3);
    QAction* full = shortcut(QKeySequence(Qt::Key_F11));
    ASSERT_NE(full, nullptr);
    full->trigger();
    EXPECT_TRUE(waitUntil([&] { return window->isFullScreen(); }));
    full->trigger();
    EXPECT_TRUE(waitUntil([&] { return !window->isFullScreen(); }));
    EXPECT_TRUE(waitUntil([&] { return window->getLcd()->displayFactor() == 3; }));
}

// The virtual screen shows the whole content store and frames the window where the program
// has put its origin; it follows the machine while it is open.
TEST_F(Picture, TheVirtualScreenShowsTheWholeScreenWithTheWindowFramed) {
    make({{"Common.LCD.Antialias", "false"}, {"Common.LCD.AfterImage", "false"}});
    start();
    drawAndEnd();
    QAction* open = nullptr;
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->text().remove('&') == QLatin1String("Virtual Screen")) {
            open = a;
        }
    }
    ASSERT_NE(open, nullptr);
    open->trigger();
    VirtualScreen* view = window->getVirtualScreen();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    const QImage drawn = window->getLcd()->shownImage();
    const int e = held([&] { return window->getMachine().getCMLcd()->getExpansion(); });
    const VirtualScreen::Picture first = view->current();
    ASSERT_EQ(first.image.size(), QSize(320, 240));
    EXPECT_EQ(first.origin, QPoint(0, 0));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 102; ++x) {
            ASSERT_EQ(first.image.pixel(x, y), drawn.pixel(x * e, y * e)) << x << "," << y;
        }
    }
    // The frame lies just outside the window's dots.
    const QImage rendered = view->rendered();
    EXPECT_EQ(rendered.pixelColor(102 * 2, 10).red(), 0xE0);
    EXPECT_EQ(rendered.pixelColor(102 * 2 + 2, 10).red(), rendered.pixelColor(300, 300).red());

    // The program moves its window: the frame follows.
    held([&] {
        uint8_t* memory = window->getMachine().getMemory().data();
        memory[CMLcd::windowXAddress] = 40;
        memory[CMLcd::windowYAddress] = 30;
        return 0;
    });
    EXPECT_TRUE(waitUntil([&] { return view->current().origin == QPoint(40, 30); }));
    view->close();
}

// A screenshot in its three forms, saved and copied: as shown (at the zoom), one pixel per dot,
// the whole virtual screen.
TEST_F(Picture, ScreenshotsInThreeFormsAndOnTheClipboard) {
    make({{"Common.LCD.Antialias", "false"}, {"Common.LCD.AfterImage", "false"}});
    start();
    drawAndEnd();
    zoom(3);
    const QImage drawn = window->getLcd()->shownImage();
    const int e = held([&] { return window->getMachine().getCMLcd()->getExpansion(); });
    const struct {
        QTETaviko::Capture form;
        QSize size;
        int perDot;   // pixels of the picture per dot
        int perDrawn; // pixels of the machine's picture per dot
    } cases[] = {
        {QTETaviko::Capture::AsShown, {306, 192}, 3, e},
        {QTETaviko::Capture::Dots, {102, 64}, 1, e},
        {QTETaviko::Capture::VirtualScreen, {320, 240}, 1, e},
    };
    for (const auto& c : cases) {
        const std::string path = root.path("shot.png");
        ASSERT_TRUE(window->saveScreenshot(QString::fromStdString(path), c.form));
        const QImage saved(QString::fromStdString(path));
        ASSERT_EQ(saved.size(), c.size);
        EXPECT_EQ(saved.format(), QImage::Format_Grayscale8);
        // The visible window's dots are the machine's, in every form.
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 102; ++x) {
                ASSERT_EQ(qGray(saved.pixel(x * c.perDot, y * c.perDot)),
                          qGray(drawn.pixel(x * c.perDrawn, y * c.perDrawn)))
                    << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(window->saveScreenshot(QStringLiteral("/nonexistent/dir/shot.png")));
    QAction* copy = shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_Grayscale8),
              window->capture(QTETaviko::Capture::AsShown));
}

} // namespace
