/*
 * Checks the rules for menu shortcuts at two levels. The first two tests fill a bare ShortcutMap
 * by hand: refusal() decides whether keys may be used at all, set() applies them, and save() and
 * load() carry them through a settings file. The last test drives a whole window, where the dialog
 * edits the keys, accepting it brings them to the QActions and the settings, and a second window
 * reads them back. A refused key never enters the map, while a clash between two entries may stand
 * for a while and is reported instead.
 */
#include "desktopfixture.h"

#include "host/qt/shortcutmap.h"
#include "host/qt/shortcutsdialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace {

using Keys = QKeySequence;

TEST(ShortcutMap, OnlyKeysThatLeaveTheMenusAndTheDeviceButtonsAlone) {
    // The letters are those that open a menu together with Alt: F and V are among them, so Alt+F
    // and Alt+V are refused below, while Alt+G passes. A letter may occur twice, as E does.
    const ShortcutMap map(QStringLiteral("FEEVH"));
    const struct {
        QKeySequence keys;
        bool allowed;
    } cases[] = {
        {Keys(Qt::CTRL | Qt::Key_G), true},
        {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true},
        {Keys(Qt::ALT | Qt::Key_G), true}, // no menu has G
        {Keys(Qt::Key_F5), true},
        {Keys(Qt::SHIFT | Qt::Key_F10), false},
        {Keys(), true},           // none
        {Keys(Qt::Key_Z), false}, // a device button's key
        {Keys(Qt::SHIFT | Qt::Key_Left), false},
        {Keys(Qt::Key_Tab), false}, // fast-forward
        {Keys(Qt::CTRL | Qt::Key_Tab), false},
        {Keys(Qt::Key_Escape), false},
        {Keys(Qt::Key_F10), false},         // the menu bar
        {Keys(Qt::ALT | Qt::Key_F), false}, // File
        {Keys(Qt::ALT | Qt::Key_V), false}, // View
        {Keys(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_B), false},
    };
    for (const auto& c : cases) {
        // An empty refusal means the keys may be used; otherwise it is the reason, printed when a
        // case fails.
        EXPECT_EQ(map.refusal(c.keys).isEmpty(), c.allowed)
            << c.keys.toString().toStdString() << ": " << map.refusal(c.keys).toStdString();
    }
    // The device buttons' side: none of these can be a device key.
    for (const int key : {int(Qt::Key_F5), int(Qt::Key_F12), int(Qt::Key_Tab)}) {
        // F5 is allowed as a shortcut above, so it must be reserved here, or one press could mean
        // both a menu entry and a device button.
        EXPECT_TRUE(KeyMap::isReserved(key, 0)) << key;
    }
}

TEST(ShortcutMap, ConflictsResetAndTheSettings) {
    ShortcutMap map(QStringLiteral("F"));
    map.add(QStringLiteral("open"), QStringLiteral("File > Open"), Keys(Qt::CTRL | Qt::Key_O));
    map.add(QStringLiteral("quit"), QStringLiteral("File > Quit"), Keys(Qt::CTRL | Qt::Key_Q));
    map.add(QStringLiteral("about"), QStringLiteral("Help > About"), Keys());
    EXPECT_FALSE(map.hasConflicts());
    // A refused key leaves the entry as it was.
    EXPECT_FALSE(map.set(0, Keys(Qt::Key_Q)));
    EXPECT_EQ(map.entries()[0].keys, Keys(Qt::CTRL | Qt::Key_O));
    // A clash is no refusal: set() takes the keys, and conflictOf() then gives each of the two
    // entries the index of the other, or -1 for an entry that clashes with none.
    ASSERT_TRUE(map.set(0, Keys(Qt::CTRL | Qt::Key_Q)));
    EXPECT_EQ(map.conflictOf(0), 1);
    EXPECT_EQ(map.conflictOf(1), 0);
    EXPECT_EQ(map.conflictOf(2), -1);
    EXPECT_TRUE(map.hasConflicts());
    ASSERT_TRUE(map.set(1, Keys()));
    ASSERT_TRUE(map.set(2, Keys(Qt::Key_F2)));
    EXPECT_FALSE(map.hasConflicts());

    TempDir dir;
    QSettings store(QString::fromStdString(dir.path("keys.conf")), QSettings::IniFormat);
    map.save(store);
    ShortcutMap loaded = map;
    // The copy goes back to its defaults first, so that the keys checked after load() can only
    // come from the store.
    loaded.resetToDefaults();
    EXPECT_EQ(loaded.entries()[0].keys, Keys(Qt::CTRL | Qt::Key_O));
    loaded.load(store);
    EXPECT_EQ(loaded.entries()[0].keys, Keys(Qt::CTRL | Qt::Key_Q));
    // Cleared keys are stored as a choice of their own; were they taken for a missing value, quit
    // would get its default Ctrl+Q back.
    EXPECT_TRUE(loaded.entries()[1].keys.isEmpty());
    EXPECT_EQ(loaded.entries()[2].keys, Keys(Qt::Key_F2));
    // Edited by hand: a refused key and a clash give way to the defaults.
    store.setValue(QStringLiteral("shortcuts/about"), QStringLiteral("Z"));
    // The store already has Ctrl+Q for open. It is also the default of quit, so resetting quit
    // alone would leave the clash; open has to go back to Ctrl+O.
    store.setValue(QStringLiteral("shortcuts/quit"), QStringLiteral("Ctrl+Q"));
    loaded.load(store);
    EXPECT_TRUE(loaded.entries()[2].keys.isEmpty());
    EXPECT_FALSE(loaded.hasConflicts());
}

class Shortcuts : public DesktopFixture {};

// Every menu entry is there with its keys; keys changed in Edit > Shortcuts drive the menus
// at once and in the next run; a clash holds OK back; Reset to defaults.
TEST_F(Shortcuts, TheEditorChangesTheMenusKeysAndTheyAreKept) {
    make();
    const ShortcutMap& map = window->getShortcutMap();
    const int open = map.find(QStringLiteral("File > Open"));
    // An entry is found by its menu path or, as here, by the object name of its QAction; a
    // negative index means there is none.
    const int gif = map.find(QStringLiteral("recordGif"));
    const int about = map.find(QStringLiteral("Help > About Velmo"));
    ASSERT_GE(open, 0);
    ASSERT_GE(gif, 0);
    ASSERT_GE(about, 0);
    EXPECT_EQ(map.entries()[static_cast<size_t>(open)].keys, Keys(Keys::Open));
    EXPECT_LT(map.find(QStringLiteral("File > Open Recent")), 0); // the files come and go
    const auto u = [](int i) { return static_cast<size_t>(i); };

    // Queued before the dialog opens, because showShortcuts() returns only once it is closed; the
    // lambda runs inside the dialog's event loop and has to close it.
    QTimer::singleShot(0, [&] {
        auto* dialog = window->findChild<ShortcutsDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->setKeys(u(about), Keys(Qt::Key_W)));
        EXPECT_TRUE(dialog->note().contains(QStringLiteral("device buttons")))
            << dialog->note().toStdString();
        EXPECT_TRUE(dialog->setKeys(u(about), Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_G))); // GIF's
        EXPECT_FALSE(dialog->canAccept());
        EXPECT_EQ(dialog->rowNote(u(gif)), QStringLiteral("also Help > About Velmo"));
        // Moving the GIF entry to F12 frees the contested keys, which lifts the block on OK.
        EXPECT_TRUE(dialog->setKeys(u(gif), Keys(Qt::Key_F12)));
        EXPECT_TRUE(dialog->canAccept());
        EXPECT_TRUE(dialog->setKeys(u(open), Keys()));
        dialog->accept();
    });
    window->showShortcuts();
    EXPECT_EQ(window->getShortcutMap().entries()[u(about)].keys,
              Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    QAction* gifAction = window->findChild<QAction*>(QStringLiteral("recordGif"));
    ASSERT_NE(gifAction, nullptr);
    EXPECT_EQ(gifAction->shortcut(), Keys(Qt::Key_F12));
    // Help > Keys shows the keys as they are now.
    const auto rows = window->keyRows();
    // The rows hold the keys as native text, so the expected value is made in the same format.
    EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                           [](const auto& r) {
                               return r.first == QStringLiteral("View > Record GIF...") &&
                                      r.second == Keys(Qt::Key_F12).toString(Keys::NativeText);
                           }),
              rows.end());

    // The first window is gone before the second is made, so the keys found next must have been
    // stored.
    stop();
    window.reset();
    make();
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("recordGif"))->shortcut(),
              Keys(Qt::Key_F12));
    // The index from the first window still fits, as both windows list their entries in the same
    // order.
    EXPECT_TRUE(window->getShortcutMap().entries()[u(open)].keys.isEmpty());

    QTimer::singleShot(0, [&] {
        auto* dialog = window->findChild<ShortcutsDialog*>();
        ASSERT_NE(dialog, nullptr);
        auto* reset =
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults);
        reset->click();
        dialog->accept();
    });
    window->showShortcuts();
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("recordGif"))->shortcut(),
              Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    // An entry back at its default leaves no value of its own in the settings.
    EXPECT_FALSE(settings->contains(QStringLiteral("shortcuts/recordGif")));
}

} // namespace
