/*
 * Runs a small program in the machine, records its display through the window and decodes the GIF
 * to compare it with screens read along the way. runScroller leaves the window paused, so that
 * advance can run a single slice and screen can then read a display that stands still. The tests
 * take the slice count after startGif and count every advance from it, which ties screen n to
 * update n of the recording.
 */
#include "desktopfixture.h"
#include "gifdecoder.h"

#include "base/tavikostate.h"
#include "lcd/lcdimage.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>

namespace {

// Draws a diagonal over the virtual screen, then moves the window along it for ever.
constexpr const char* scroller = ".org 0x8000\n"
                                 "start: mov line,a0\n"
                                 "       add -4,a3\n"
                                 "       mov a1,(0,a3)\n"
                                 "       mov 0x80200,a1\n"
                                 "       mov 22,d0\n"
                                 "       jsr (a1)\n"
                                 "move:  mov (0x1001d6),d0\n"
                                 "       add 1,d0\n"
                                 "       and 63,d0\n"
                                 "       mov d0,(0x1001d6)\n"
                                 "       bra move\n"
                                 "line:  .half 24, 0, 0, 319, 239, 0\n"
                                 "       .byte 0xff, 0\n";

class GifRecording : public DesktopFixture {
public:
    // The display's levels now, one per dot (a dot's top-left pixel).
    std::vector<unsigned char> screen() {
        // The expansion is derived from the image's width, so the result has 102 * 64 = 6528
        // levels however large the machine draws. At width 204, e is 2 and dot (5, 3) is read at 3
        // * 2 * 204 + 5 * 2 = 1234.
        const LcdImage image =
            held([&] { return LcdImage::fromCMLcd(*window->getMachine().getCMLcd()); });
        const int e = image.width / 102;
        std::vector<unsigned char> dots;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 102; ++x) {
                dots.push_back(image.levels[static_cast<size_t>(y * e * image.width + x * e)]);
            }
        }
        return dots;
    }
    void runScroller() {
        make();
        start();
        window->openPath(QString::fromStdString(program("scroll.exf", scroller)));
        // More than 4 slices have to pass before the pause, so recording starts on a program that
        // is already under way.
        ASSERT_TRUE(waitUntil([&] { return state() == tavikostate::running && slices() > 4; }));
        window->setPaused(true);
    }
    // One slice while paused, and the screen it left.
    void advance(uint64_t to) {
        // The wait is for equality, so the caller has to pass exactly one more than the present
        // count; a number already passed would never be met.
        window->advanceFrame();
        ASSERT_TRUE(waitUntil([&] { return slices() == to; }));
    }
    // Division rounds down: 8 updates give 12 and 41 give 64. Times must be taken from the start
    // and subtracted, since adding up rounded single updates would drift.
    static int centis(int n) { return n * 100 / 64; }
};

// Slices run one at a time: the GIF holds the machine's screens at the times they were shown
// (64 to the second), the indicator shows while it records, the menu entry stops it.
TEST_F(GifRecording, TheFramesAreTheMachinesScreensAtTheirTimes) {
    runScroller();
    const std::string path = root.path("display.gif");
    ASSERT_EQ(window->startGif(QString::fromStdString(path), 1).toStdString(), "");
    EXPECT_TRUE(window->isRecordingGif());
    auto* indicator = window->findChild<QLabel*>(QStringLiteral("gifRecording"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicator->text().contains(QStringLiteral("GIF 0:00")));
    EXPECT_TRUE(indicator->toolTip().contains(QString::fromStdString(path)));
    // A second start during a recording has to come back with a reason; an empty string means that
    // a recording began.
    EXPECT_NE(window->startGif(QString::fromStdString(root.path("other.gif"))), QString());

    constexpr int updates = 40;
    const uint64_t s0 = slices();
    // Index 0 is the screen at the start, before any slice, so index n is the screen after n
    // slices and there are updates + 1 of them.
    std::vector<std::vector<unsigned char>> screens{screen()};
    for (int n = 1; n <= updates; ++n) {
        advance(s0 + static_cast<uint64_t>(n));
        screens.push_back(screen());
    }
    auto* entry = window->findChild<QAction*>(QStringLiteral("recordGif"));
    ASSERT_NE(entry, nullptr);
    // Nothing waits between this and the checks below, so the recording has to be stopped and its
    // file complete by the time trigger returns.
    entry->trigger(); // stops
    EXPECT_FALSE(window->isRecordingGif());
    EXPECT_FALSE(indicator->isVisible());

    const DecodedGif gif = DecodedGif::read(path);
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.width, 102);
    EXPECT_EQ(gif.height, 64);
    // The starting screen lasts one update as well, so 40 slices make 41 updates: 64 hundredths.
    EXPECT_EQ(gif.total(), centis(updates + 1));
    ASSERT_GE(gif.frames.size(), 4u); // the window moved
    int at = 0;
    for (const DecodedGif::Frame& f : gif.frames) {
        bool shown = false;
        for (int n = 0; n <= updates; ++n) {
            // Screen n is on show from centis(n) to centis(n + 1), and a frame may match any
            // screen whose time overlaps its own. A frame at 0 with delay 3 overlaps screens 0 (0
            // to 1) and 1 (1 to 3), but not 2, which begins at 3.
            shown = shown || (centis(n) < at + f.delay && centis(n + 1) > at &&
                              f.levels == screens[static_cast<size_t>(n)]);
        }
        EXPECT_TRUE(shown) << "frame at " << at;
        at += f.delay;
    }
    EXPECT_EQ(gif.frames.back().levels, screens.back());
}

// At its limit the recording stops by itself and says so; the file is whole.
TEST_F(GifRecording, ALimitStopsTheRecordingWithAMessage) {
    runScroller();
    GifRecorder::Limits limits;
    limits.maxUpdates = 8;
    window->setGifLimits(limits);
    const std::string path = root.path("short.gif");
    ASSERT_EQ(window->startGif(QString::fromStdString(path), 2).toStdString(), "");
    const uint64_t s0 = slices();
    // Ten slices run past the limit of 8, so the last ones come after the recording is full.
    for (int n = 1; n <= 10; ++n) {
        advance(s0 + static_cast<uint64_t>(n));
    }
    ASSERT_TRUE(waitUntil([&] { return !window->isRecordingGif(); }));
    QMessageBox* box = nullptr;
    // The box is searched for while it is still open, and nothing here closes it. It must
    // therefore not block: a box that waited for an answer would keep the wait above from
    // returning.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("GIF Recording")) {
            box = qobject_cast<QMessageBox*>(w);
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("length limit"))) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QString::fromStdString(path)));
    const DecodedGif gif = DecodedGif::read(path);
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.width, 204);
    // The total is 12 hundredths: it stops at the 8 updates allowed, although 10 slices ran.
    EXPECT_EQ(gif.total(), centis(8));
}

} // namespace
