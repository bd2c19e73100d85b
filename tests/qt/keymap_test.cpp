#include "desktopfixture.h"

#include "host/qt/keymap.h"
#include "host/qt/keymapdialog.h"
#include "input/keybuffer.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

// By position where there is a scan code (an AZERTY keyboard's W sits where Z is), by the key
// where there is none.
TEST(KeyMap, DefaultsGoByPositionThenByKey) {
    const KeyMap map;
    const struct {
        int key;
        uint32_t scan;
        unsigned short bit;
    } cases[] = {
        {Qt::Key_Z, 0, 0x01},      {Qt::Key_W, 52, 0x01}, // AZERTY: W at Z's place is Filer
        {Qt::Key_W, 0, 0x08},      {Qt::Key_Z, 25, 0x08}, // and Z at W's place is Enter
        {Qt::Key_Y, 52, 0x01},                            // QWERTZ: Y at Z's place
        {Qt::Key_Left, 113, 0x10}, {Qt::Key_Down, 0, 0x80},
        {Qt::Key_A, 0, 0},         {Qt::Key_Z, 38, 0}, // Z somewhere else: not a button
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map.buttonFor(c.key, c.scan), c.bit) << c.key << " " << c.scan;
    }
}

TEST(KeyMap, MenuKeysCannotBeTakenAndConflictsAreFound) {
    KeyMap map;
    for (const int key : {int(Qt::Key_Tab), int(Qt::Key_Backspace), int(Qt::Key_Escape),
                          int(Qt::Key_F1), int(Qt::Key_F10), int(Qt::Key_F11), int(Qt::Key_Alt)}) {
        EXPECT_FALSE(map.bind(0, key, 0)) << key;
    }
    EXPECT_TRUE(KeyMap::isReserved(Qt::Key_Q, Qt::ControlModifier));
    EXPECT_EQ(map.bindings()[0].key, Qt::Key_Z); // unchanged
    EXPECT_EQ(map.conflictOf(0), -1);
    ASSERT_TRUE(map.bind(0, Qt::Key_X, 0)); // Filer on Menu's key
    EXPECT_EQ(map.conflictOf(0), 1);
    EXPECT_EQ(map.conflictOf(1), 0);

    TempDir dir;
    QSettings store(QString::fromStdString(dir.path("keys.conf")), QSettings::IniFormat);
    ASSERT_TRUE(map.bind(0, Qt::Key_Q, 0));
    map.save(store);
    KeyMap loaded;
    loaded.load(store);
    EXPECT_EQ(loaded.buttonFor(Qt::Key_Q, 0), 0x01);
    EXPECT_EQ(loaded.buttonFor(Qt::Key_Z, 0), 0);
    loaded.resetToDefaults();
    EXPECT_EQ(loaded.buttonFor(Qt::Key_Z, 0), 0x01);
}

class KeyMapping : public DesktopFixture {};

// A button remapped in the dialog: its new key posts its codes, the old one nothing; the
// mapping is kept for the next run; the menus' keys are refused.
TEST_F(KeyMapping, ARemappedKeyPostsTheButtonsCodes) {
    make();
    KeyMapDialog dialog(window->getKeyMap(), window->getControllerMap(), nullptr);
    dialog.capture(3); // enter
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f11);
    EXPECT_EQ(dialog.keyMap().bindings()[3].key, Qt::Key_W);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
    EXPECT_EQ(dialog.keyMap().bindings()[3].key, Qt::Key_Return);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("enter"))->text(),
              KeyMap::keyName(Qt::Key_Return));
    window->setKeyMap(dialog.keyMap());

    const auto posted = [&] {
        return held([&] {
            std::vector<unsigned> codes;
            while (window->getMachine().getKeyBuffer()->count() > 0) {
                codes.push_back(window->getMachine().getKeyBuffer()->deQueueKey());
            }
            return codes;
        });
    };
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &e);
        QKeyEvent old(type, Qt::Key_W, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &old);
    }
    EXPECT_EQ(posted(), (std::vector<unsigned>{0x2008, 0x4008}));
    stop();
    window.reset();
    make();
    EXPECT_EQ(window->getKeyMap().bindings()[3].key, Qt::Key_Return);
}

} // namespace
