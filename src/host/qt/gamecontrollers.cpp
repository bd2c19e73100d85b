/*
 * Turns SDL's controller events into Qt signals. A timer calls poll(), which empties SDL's queue
 * into handle(); that keeps one Pad for each controller and sends button and left-stick changes
 * through press(), the one place that emits button(). The held bits of a Pad are what stops
 * repeated presses and what close() uses to release everything. The timer's pace follows whether a
 * pad is open.
 */
#include "host/qt/gamecontrollers.h"

#include <QTimer>

#include <SDL.h>

GameControllers::GameControllers(QObject* parent, bool start) : QObject(parent) {
    if (start) {
        // SDL's events would otherwise take SIGINT and SIGTERM, which end the desktop.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            started = true;
        } else {
            why = QString::fromUtf8(SDL_GetError());
        }
    }
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &GameControllers::poll);
    if (started) {
        timer->start(restIntervalMs); // the controllers there now come as "added" events
        poll();
    }
}

GameControllers::~GameControllers() {
    // close() below emits button and disconnected signals.
    blockSignals(true); // those who listen may be going too
    // close() erases the entry, so begin() is taken anew each round. The controllers have to be
    // closed before the subsystem is shut down.
    while (!open.empty()) {
        close(open.begin()->first);
    }
    if (started) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

int GameControllers::pollInterval() const {
    // 0 means that no polling goes on, as when SDL could not start.
    return timer->isActive() ? timer->interval() : 0;
}

void GameControllers::adjustTimer() {
    if (started) {
        // Called after each change of the open pads: the first one brings the interval from 500 to
        // 8 ms, the last one to leave brings it back.
        timer->setInterval(open.empty() ? restIntervalMs : activeIntervalMs);
    }
}

void GameControllers::poll() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handle(event);
    }
}

void GameControllers::press(Pad& pad, int b, bool down) {
    // b has to be below the number of bits in an unsigned; handle() checks this for button events.
    const unsigned bit = 1u << b;
    if (((pad.held & bit) != 0) == down) {
        return; // the stick and the d-pad together press once
    }
    pad.held = down ? pad.held | bit : pad.held & ~bit;
    Q_EMIT button(b, down);
}

// Two thresholds keep a stick that trembles near one of them from pressing again and again. At
// 17000 along becomes 1, at 10000 it stays 1, and at 7999 it returns to 0; from rest, 10000
// presses nothing.
void GameControllers::stick(Pad& pad, int& along, int value, int negative, int positive) {
    int now = along;
    if (value <= -pressAt) {
        now = -1;
    } else if (value >= pressAt) {
        now = 1;
    } else if (value > -releaseAt && value < releaseAt) {
        now = 0;
    }
    if (now == along) {
        return;
    }
    // The old direction is released before the new one is pressed, so a jump from one end to the
    // other does not hold both at once.
    if (along != 0) {
        press(pad, along < 0 ? negative : positive, false);
    }
    along = now;
    if (along != 0) {
        press(pad, along < 0 ? negative : positive, true);
    }
}

void GameControllers::close(int instance) {
    const auto it = open.find(instance);
    // A removal for a pad that is not open is ignored.
    if (it == open.end()) {
        return;
    }
    Pad& pad = it->second;
    // What it held is let go: no device button stays down.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        if ((pad.held & (1u << b)) != 0) {
            press(pad, b, false);
        }
    }
    if (pad.controller != nullptr) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
    }
    // Copied because erasing the entry destroys the pad, and the signal comes last so that count()
    // is already right for its receivers.
    const QString name = pad.name;
    open.erase(it);
    adjustTimer();
    Q_EMIT disconnected(name);
}

void GameControllers::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // which: the device index here; the pad is known by its instance id afterwards.
        SDL_GameController* c = started ? SDL_GameControllerOpen(event.cdevice.which) : nullptr;
        const int instance = c != nullptr ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))
                                          : event.cdevice.which;
        if (open.count(instance) != 0) {
            if (c != nullptr) {
                SDL_GameControllerClose(c); // opened twice: SDL counts the opens
            }
            return;
        }
        const char* name = c != nullptr ? SDL_GameControllerName(c) : nullptr;
        Pad& pad = open[instance];
        pad.controller = c;
        pad.name = QString::fromUtf8(name != nullptr ? name : "Game controller");
        adjustTimer();
        Q_EMIT connected(pad.name);
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        close(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Events of pads that are not open are dropped. The bound on the button keeps the shift in
        // press() within the bits.
        if (const auto it = open.find(event.cbutton.which);
            it != open.end() && event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
            press(it->second, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        // Other axes than the left stick's two have no effect.
        if (const auto it = open.find(event.caxis.which); it != open.end()) {
            Pad& pad = it->second;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                stick(pad, pad.stickX, event.caxis.value, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                      SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                // SDL's y grows downwards.
                stick(pad, pad.stickY, event.caxis.value, SDL_CONTROLLER_BUTTON_DPAD_UP,
                      SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            }
        }
        break;
    default:
        break;
    }
}
