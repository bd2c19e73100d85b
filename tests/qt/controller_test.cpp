#include "desktopfixture.h"

#include "host/qt/controllermap.h"
#include "host/qt/gamecontrollers.h"
#include "host/qt/keymapdialog.h"
#include "input/keybuffer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <SDL_gamecontroller.h>

namespace {

SDL_Event device(Uint32 type, int which) {
    SDL_Event e{};
    e.type = type;
    e.cdevice.which = which;
    return e;
}

SDL_Event button(int which, int b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}

SDL_Event axis(int which, int a, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = static_cast<Uint8>(a);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

// The buttons a GameControllers reports, as "+a" and "-dpleft".
class Presses {
public:
    explicit Presses(GameControllers& pads) {
        QObject::connect(&pads, &GameControllers::button, [this](int b, bool down) {
            seen.push_back((down ? "+" : "-") + std::string(SDL_GameControllerGetStringForButton(
                                                    static_cast<SDL_GameControllerButton>(b))));
        });
    }
    std::vector<std::string> take() { return std::exchange(seen, {}); }

private:
    std::vector<std::string> seen;
};

using Seen = std::vector<std::string>;

TEST(ControllerMap, DefaultsAndBindingsGiveTheDeviceButtonsBits) {
    ControllerMap map;
    const struct {
        int pad;
        unsigned short bits;
    } defaults[] = {
        {SDL_CONTROLLER_BUTTON_A, 0x08},
        {SDL_CONTROLLER_BUTTON_B, 0x04},
        {SDL_CONTROLLER_BUTTON_START, 0x02},
        {SDL_CONTROLLER_BUTTON_BACK, 0x01},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x10},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x20},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x40},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x80},
        {SDL_CONTROLLER_BUTTON_X, 0},
        {ControllerMap::none, 0},
    };
    for (const auto& c : defaults) {
        EXPECT_EQ(map.bitsFor(c.pad), c.bits) << c.pad;
    }
    // Menu on B as well as El: both found, B presses both.
    ASSERT_TRUE(map.bind(1, SDL_CONTROLLER_BUTTON_B));
    EXPECT_EQ(map.conflictOf(1), 2);
    EXPECT_EQ(map.conflictOf(2), 1);
    EXPECT_EQ(map.bitsFor(SDL_CONTROLLER_BUTTON_B), 0x06);
    EXPECT_FALSE(map.bind(1, SDL_CONTROLLER_BUTTON_MAX));
    EXPECT_FALSE(map.bind(8, SDL_CONTROLLER_BUTTON_A));

    // Kept in the settings by SDL's names; none is kept as such; a name SDL does not know
    // keeps the default.
    ASSERT_TRUE(map.bind(3, SDL_CONTROLLER_BUTTON_Y));
    ASSERT_TRUE(map.bind(4, ControllerMap::none));
    TempDir dir;
    QSettings store(QString::fromStdString(dir.path("pads.conf")), QSettings::IniFormat);
    map.save(store);
    EXPECT_EQ(store.value(QStringLiteral("controller/enter")).toString(), QStringLiteral("y"));
    store.setValue(QStringLiteral("controller/down"), QStringLiteral("warp"));
    ControllerMap loaded;
    loaded.load(store);
    EXPECT_EQ(loaded.buttonOf(3), SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(loaded.buttonOf(4), ControllerMap::none);
    EXPECT_EQ(loaded.buttonOf(1), SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(loaded.buttonOf(7), SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    loaded.resetToDefaults();
    EXPECT_EQ(loaded.bitsFor(SDL_CONTROLLER_BUTTON_A), 0x08);
}

// Buttons of a controller that was added come out; the left stick presses the d-pad's
// directions past half its travel and lets go below a quarter; a controller pulled out lets
// go of what it held; events of controllers never added are ignored.
TEST(GameControllers, ButtonsTheStickAndHotPlug) {
    GameControllers pads(nullptr, false);
    Presses presses(pads);
    pads.handle(button(7, SDL_CONTROLLER_BUTTON_A, true)); // not added
    EXPECT_TRUE(presses.take().empty());
    pads.handle(device(SDL_CONTROLLERDEVICEADDED, 7));
    pads.handle(device(SDL_CONTROLLERDEVICEADDED, 7)); // once
    EXPECT_EQ(pads.count(), 1);
    pads.handle(button(7, SDL_CONTROLLER_BUTTON_A, true));
    pads.handle(button(7, SDL_CONTROLLER_BUTTON_A, false));
    EXPECT_EQ(presses.take(), (Seen{"+a", "-a"}));

    const struct {
        int axis;
        int value;
        Seen seen;
    } stick[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 12000, {}},           // not far enough
        {SDL_CONTROLLER_AXIS_LEFTX, 20000, {"+dpright"}}, // pressed
        {SDL_CONTROLLER_AXIS_LEFTX, 12000, {}},           // still held: hysteresis
        {SDL_CONTROLLER_AXIS_LEFTX, -20000, {"-dpright", "+dpleft"}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {"-dpleft"}},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, {"+dpup"}}, // up is negative
        {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},        // the right stick is not used
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, {"-dpup", "+dpdown"}},
    };
    for (const auto& c : stick) {
        pads.handle(axis(7, c.axis, c.value));
        EXPECT_EQ(presses.take(), c.seen) << c.axis << " " << c.value;
    }
    pads.handle(button(7, SDL_CONTROLLER_BUTTON_B, true));
    pads.handle(device(SDL_CONTROLLERDEVICEREMOVED, 7));
    EXPECT_EQ(pads.count(), 0);
    const Seen released = presses.take();
    EXPECT_EQ(released.size(), 3u);
    EXPECT_EQ(std::count(released.begin(), released.end(), "-dpdown"), 1);
    EXPECT_EQ(std::count(released.begin(), released.end(), "-b"), 1);
}

class Controllers : public DesktopFixture {
public:
    std::vector<unsigned> posted() {
        return held([&] {
            std::vector<unsigned> codes;
            while (window->getMachine().getKeyBuffer()->count() > 0) {
                codes.push_back(window->getMachine().getKeyBuffer()->deQueueKey());
            }
            return codes;
        });
    }
};

// The window's controllers post the device buttons' codes; SDL's look for them costs nothing
// to speak of at rest (a slow timer, no thread of ours).
TEST_F(Controllers, ControllerButtonsPostTheDeviceButtons) {
    make();
    GameControllers& pads = window->getControllers();
    if (pads.isActive()) {
        EXPECT_EQ(pads.pollInterval(), pads.count() == 0 ? GameControllers::restIntervalMs
                                                         : GameControllers::activeIntervalMs);
    }
    pads.handle(device(SDL_CONTROLLERDEVICEADDED, 900));
    pads.handle(button(900, SDL_CONTROLLER_BUTTON_A, true));
    pads.handle(axis(900, SDL_CONTROLLER_AXIS_LEFTX, -30000));
    pads.handle(button(900, SDL_CONTROLLER_BUTTON_A, false));
    pads.handle(button(900, SDL_CONTROLLER_BUTTON_X, true)); // not mapped
    pads.handle(device(SDL_CONTROLLERDEVICEREMOVED, 900));
    EXPECT_EQ(posted(), (std::vector<unsigned>{0x2008, 0x2010, 0x4008, 0x4010}));
}

// In Edit > Device Keys a controller button is chosen by pressing it; it is marked when
// another device button has it; Delete leaves it unset; the choice is kept, and Help > Keys
// shows it.
TEST_F(Controllers, TheDeviceKeysDialogRemapsAControllerButton) {
    make();
    KeyMapDialog* open = nullptr;
    QTimer::singleShot(0, [&] {
        open = window->getKeyMapDialog();
        ASSERT_NE(open, nullptr);
        open->captureController(3); // enter
        EXPECT_EQ(open->findChild<QPushButton*>(QStringLiteral("pad-enter"))->text(),
                  QStringLiteral("Press a button..."));
        window->getControllers().handle(device(SDL_CONTROLLERDEVICEADDED, 901));
        window->getControllers().handle(button(901, SDL_CONTROLLER_BUTTON_B, true));
        EXPECT_FALSE(open->isCapturingController());
        EXPECT_EQ(open->controllerMap().buttonOf(3), SDL_CONTROLLER_BUTTON_B);
        bool marked = false;
        for (QLabel* l : open->findChildren<QLabel*>()) {
            marked = marked || l->text() == QStringLiteral("button also el");
        }
        EXPECT_TRUE(marked);
        open->captureController(2); // el
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(open, &del);
        EXPECT_EQ(open->controllerMap().buttonOf(2), ControllerMap::none);
        open->accept();
    });
    window->showKeyMap();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(window->getKeyMapDialog(), nullptr);
    EXPECT_TRUE(posted().empty()); // the dialog took the press
    EXPECT_EQ(window->getControllerMap().buttonOf(3), SDL_CONTROLLER_BUTTON_B);
    const auto rows = window->keyRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        std::pair{QStringLiteral("enter"), QStringLiteral("B")}),
              rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        std::pair{QStringLiteral("el"), QStringLiteral("None")}),
              rows.end());
    stop();
    window.reset();
    make();
    EXPECT_EQ(window->getControllerMap().buttonOf(3), SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(window->getControllerMap().buttonOf(2), ControllerMap::none);
}

} // namespace
