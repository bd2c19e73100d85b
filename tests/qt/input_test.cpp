/*
 * Checks that host keys and the palette's buttons arrive in the machine's key buffer as codes: the
 * button's bit joined with 0x2000 for a press or 0x4000 for a release. Events are delivered to the
 * window directly, and posted then drains the buffer, so each check begins with an empty one. A
 * test that left codes unread would find them in its next comparison.
 */
#include "desktopfixture.h"

#include "input/keybuffer.h"

#include <QAction>
#include <QKeyEvent>
#include <QToolBar>

namespace {

class Input : public DesktopFixture {
public:
    void SetUp() override { make(); }

    // The codes in the key buffer, oldest first; the buffer is empty afterwards.
    std::vector<unsigned> posted() {
        // The whole drain happens in one held call, and a key is taken only while count reports
        // one, so an empty buffer gives an empty list.
        return held([&] {
            std::vector<unsigned> codes;
            while (window->getMachine().getKeyBuffer()->count() > 0) {
                codes.push_back(window->getMachine().getKeyBuffer()->deQueueKey());
            }
            return codes;
        });
    }

    // Sends a key event to the window; whether the window took it.
    bool send(QEvent::Type type, int key, bool autoRepeat = false) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and its accepted flag holds the window's answer afterwards. This constructor
        // leaves the native scan code at 0, so the button is found by key and not by position.
        QKeyEvent e(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(window.get(), &e);
        return e.isAccepted();
    }
};

TEST_F(Input, EachHostKeyPostsItsPressAndReleaseCodes) {
    const struct {
        int key;
        unsigned press, release;
    } keys[] = {
        {Qt::Key_Z, 0x2001, 0x4001},     {Qt::Key_X, 0x2002, 0x4002},
        {Qt::Key_S, 0x2004, 0x4004},     {Qt::Key_W, 0x2008, 0x4008},
        {Qt::Key_Left, 0x2010, 0x4010},  {Qt::Key_Up, 0x2020, 0x4020},
        {Qt::Key_Right, 0x2040, 0x4040}, {Qt::Key_Down, 0x2080, 0x4080},
    };
    for (const auto& k : keys) {
        EXPECT_TRUE(send(QEvent::KeyPress, k.key));
        EXPECT_TRUE(send(QEvent::KeyRelease, k.key));
        // One comparison covers the codes, their order and their number: Z has bit 0x01 and must
        // give 0x2001, then 0x4001, and nothing else.
        EXPECT_EQ(posted(), (std::vector<unsigned>{k.press, k.release})) << std::hex << k.key;
    }
}

TEST_F(Input, AutoRepeatIsPostedAndOtherKeysAreLeftAlone) {
    send(QEvent::KeyPress, Qt::Key_Up);
    send(QEvent::KeyPress, Qt::Key_Up, true);
    send(QEvent::KeyRelease, Qt::Key_Up);
    // A repeat adds another press code with no release in between: two of 0x2020, then a single
    // 0x4020.
    EXPECT_EQ(posted(), (std::vector<unsigned>{0x2020, 0x2020, 0x4020}));
    for (const int key : {Qt::Key_A, Qt::Key_Enter, Qt::Key_Space, Qt::Key_F12}) {
        EXPECT_FALSE(send(QEvent::KeyPress, key)) << key;
        EXPECT_FALSE(send(QEvent::KeyRelease, key)) << key;
    }
    EXPECT_TRUE(posted().empty());
}

TEST_F(Input, EachPaletteButtonPostsPressThenRelease) {
    auto* palette = window->findChild<QToolBar*>(QStringLiteral("Palette"));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(window->toolBarArea(palette), Qt::BottomToolBarArea);
    const struct {
        const char* name;
        unsigned button;
    } buttons[] = {{"enter", 0x08}, {"menu", 0x02},  {"up", 0x20}, {"down", 0x80},
                   {"left", 0x10},  {"right", 0x40}, {"el", 0x04}, {"filer", 0x01}};
    const QList<QAction*> shown = palette->actions();
    // This has to be fatal, because the loop below indexes eight actions.
    ASSERT_EQ(shown.size(), 8);
    for (int i = 0; i < 8; ++i) {
        QAction* a = shown[i];
        EXPECT_EQ(a->text(), QLatin1String(buttons[i].name)); // the tool bar's order
        EXPECT_FALSE(a->icon().isNull()) << buttons[i].name;
        // The icon is drawn: some of its pixels are not transparent.
        const QImage icon = a->icon().pixmap(24, 24).toImage();
        bool drawn = false;
        // Both loops end at the first pixel with any alpha, so a fully transparent icon is the one
        // case that scans everything.
        for (int y = 0; y < icon.height() && !drawn; ++y) {
            for (int x = 0; x < icon.width() && !drawn; ++x) {
                drawn = qAlpha(icon.pixel(x, y)) != 0;
            }
        }
        EXPECT_TRUE(drawn) << buttons[i].name;
        // A single trigger has to post both codes, as an action has no separate release: enter
        // gives 0x2008, then 0x4008.
        a->trigger();
        EXPECT_EQ(posted(),
                  (std::vector<unsigned>{0x2000 | buttons[i].button, 0x4000 | buttons[i].button}))
            << buttons[i].name;
    }
}

// A full key buffer refuses further codes itself; the window goes on.
TEST_F(Input, AFullKeyBufferRefusesQuietly) {
    // Nothing reads the buffer during these presses, so it fills up. The capacity is left open: at
    // least one code and fewer than 200 have to be kept.
    for (int i = 0; i < 200; ++i) {
        send(QEvent::KeyPress, Qt::Key_W);
    }
    const std::vector<unsigned> codes = posted();
    EXPECT_FALSE(codes.empty());
    EXPECT_LT(codes.size(), 200u);
    // The codes that were kept must be intact: a refused press may not leave a damaged or foreign
    // code behind.
    for (const unsigned c : codes) {
        EXPECT_EQ(c, 0x2008u);
    }
}

} // namespace
